import { zhCN, type Messages } from "./zh-CN";

// The one active catalogue; components read texts only through `t`.
export const t: Messages = zhCN;
export type { Messages };
