export { BatchPage } from "./components/batch-page";
