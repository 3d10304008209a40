import { useCallback, useState, type DragEvent, type FormEvent } from "react";
import { toast } from "@/components/ui/toast";
import { t } from "@/i18n";
import { useCreateForm } from "../hooks/use-create-form";
import { useSubmitTask } from "../hooks/use-submit-task";
import { promptError } from "../lib/form";
import { parametersQuery, readFileParameters } from "../lib/read-parameters";
import { FormFooter } from "./form-footer";
import { ImagesCard } from "./images-card";
import { ParamsCard } from "./params-card";
import { PromptCard } from "./prompt-card";

export function CreateForm() {
  const f = useCreateForm();
  const { clearAfterSubmit } = f;
  const [count, setCount] = useState(1);
  const [showRule, setShowRule] = useState(false);
  const onSubmitted = useCallback(() => {
    clearAfterSubmit();
    setCount(1);
    setShowRule(false);
  }, [clearAfterSubmit]);
  const { busy, sending, submit } = useSubmitTask(onSubmitted);
  // The rule message shows from the first attempt to submit, and follows the prompt from then on.
  const rule = showRule ? promptError(f.form.prompt) : undefined;

  const send = (queue: boolean) => {
    if (busy) return;
    setShowRule(true);
    if (promptError(f.form.prompt)) return;
    void submit({ form: f.form, images: f.images, entry: f.entry, count, queue });
  };
  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    send(false);
  };

  // A file dropped outside the image area may be a downloaded work or its sidecar.
  const onDrop = (e: DragEvent<HTMLFormElement>) => {
    const file = e.dataTransfer.files[0];
    if (e.defaultPrevented || !file) return;
    e.preventDefault();
    void readFileParameters(file).then(
      (found) => {
        if (!found) return toast.error(t.library.dropNothing);
        f.fill(parametersQuery(found));
        toast.success(t.library.dropFilled);
      },
      () => toast.error(t.library.dropNothing),
    );
  };

  const onReset = () => {
    f.reset();
    setCount(1);
    setShowRule(false);
    toast.success(t.create.resetDone);
  };

  return (
    // Ctrl+Enter in any field submits: a shortcut beside the submit button, which stays the way in.
    // eslint-disable-next-line jsx-a11y/no-noninteractive-element-interactions
    <form
      onSubmit={onSubmit}
      onKeyDown={(e) => {
        if (e.key !== "Enter" || !(e.ctrlKey || e.metaKey)) return;
        e.preventDefault();
        e.currentTarget.requestSubmit();
      }}
      onDragOver={(e) => e.preventDefault()}
      onDrop={onDrop}
      noValidate
      className="space-y-6"
      data-initialised={f.initialised}
    >
      <PromptCard value={f.form.prompt} error={rule} onChange={(v) => f.setField("prompt", v)} />
      <ImagesCard entry={f.entry} images={f.images} disabled={busy} onAdd={f.addImages} onRemove={f.removeImage} />
      <ParamsCard
        options={f.options}
        entry={f.entry}
        form={f.form}
        setField={f.setField}
        setProvider={f.setProvider}
        count={count}
      />
      <FormFooter sending={sending} onQueue={() => send(true)} count={count} onCount={setCount} onReset={onReset} />
    </form>
  );
}
