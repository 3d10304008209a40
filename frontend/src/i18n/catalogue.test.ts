import { describe, expect, it } from "vitest";
import { en } from "./en";
import { zhCN } from "./zh-CN";

type Node = unknown;
const HAN = /\p{Script=Han}/u;

/** Every leaf of a catalogue by its dotted path: "string", "object", or "function/<arity>". */
function shape(node: Node, path = "", out = new Map<string, string>()) {
  if (typeof node === "function") out.set(path, `function/${node.length}`);
  else if (node !== null && typeof node === "object") {
    for (const [key, value] of Object.entries(node)) shape(value, path ? `${path}.${key}` : key, out);
  } else out.set(path, typeof node);
  return out;
}

function leaves(node: Node, path = ""): [string, Node][] {
  if (node !== null && typeof node === "object")
    return Object.entries(node).flatMap(([key, value]) => leaves(value, path ? `${path}.${key}` : key));
  return [[path, node]];
}

// Function texts are checked through what they return for sample arguments; "7" serves as both a
// number and a text (an id is cut with slice, counts are printed).
const sample = (fn: (...args: string[]) => unknown) => String(fn(...Array.from({ length: fn.length }, () => "7")));

describe("catalogues", () => {
  it("English has every key of Chinese and no other, each of the same kind and arity", () => {
    const zh = shape(zhCN);
    const english = shape(en);
    const missing = [...zh.keys()].filter((key) => !english.has(key));
    const extra = [...english.keys()].filter((key) => !zh.has(key));
    const different = [...zh].filter(([key, kind]) => english.has(key) && english.get(key) !== kind);
    expect({ missing, extra, different }).toEqual({ missing: [], extra: [], different: [] });
  });

  it("no English text is left in Chinese", () => {
    const chinese = leaves(en)
      .map(([path, value]): [string, string] => [
        path,
        typeof value === "function" ? sample(value as never) : String(value),
      ])
      .filter(([, text]) => HAN.test(text));
    expect(chinese).toEqual([]);
  });
});
