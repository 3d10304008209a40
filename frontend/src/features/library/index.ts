export { StarButton } from "./components/star-button";
export { TagEditor } from "./components/tag-editor";
export { CleanupButton } from "./components/cleanup-button";
export { useTags } from "./api/use-marks";
export { TagChips, TagDialogButton } from "./components/tag-dialog";
export { SpendCard, StorageCard } from "./components/storage-card";
export { CostEstimate } from "./components/cost-estimate";
export { BudgetNotice } from "./components/budget-notice";
