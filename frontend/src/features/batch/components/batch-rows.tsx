import { useMediaQuery } from "@/hooks/use-media-query";
import type { BatchRow } from "../lib/row";
import { BatchCards } from "./batch-cards";
import { BatchTable } from "./batch-table";
import type { RowHandlers } from "./row-actions";

/** The table from the md breakpoint up; below it the columns would not fit, so each row becomes a card. */
export function BatchRows(props: RowHandlers & { rows: readonly BatchRow[] }) {
  const wide = useMediaQuery("(min-width: 768px)", true);
  return wide ? <BatchTable {...props} /> : <BatchCards {...props} />;
}
