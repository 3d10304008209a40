export const TEMPLATE_NAME = "batch_tasks_template.csv";

// The byte-order mark makes spreadsheet programs read the file as UTF-8, so the Chinese shows as
// written; the import reads past it. The task report starts with the same seven columns.
export const TEMPLATE_CSV =
  "\uFEFF" +
  [
    "prompt,duration,aspectRatio,imageUrl,style,provider,model",
    "一只可爱的小猫在阳光下玩耍,10,9:16,,,sora2m,sora-2",
    "夕阳下的海边沙滩海浪轻轻拍打着岸边,15,9:16,,comic,sora2m,sora-2",
    "城市夜景霓虹灯闪烁,10,16:9,https://images.example.com/reelvane/city-night.jpg,anime,sora2m,sora-2",
  ].join("\n") +
  "\n";

export function downloadTemplate() {
  const url = URL.createObjectURL(new Blob([TEMPLATE_CSV], { type: "text/csv;charset=utf-8" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = TEMPLATE_NAME;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy once the click has been handled.
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
