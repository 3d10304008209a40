export { ApiKeyDialog } from "./components/api-key-dialog";
export { ConnectionStatus } from "./components/connection-status";
