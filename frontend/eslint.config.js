import { readdirSync } from "node:fs";
import js from "@eslint/js";
import jsxA11y from "eslint-plugin-jsx-a11y";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const features = readdirSync(new URL("src/features", import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

const throughIndex = "A feature is used through its index (@/features/<name>) only.";

export default tseslint.config(
  { ignores: ["dist/", ".rr-build/", ".react-router/", "node_modules/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  jsxA11y.flatConfigs.recommended,
  {
    languageOptions: { globals: { ...globals.browser } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      // The rules of hooks themselves. The plugin's other rules are written for code that React
      // Compiler compiles, which the pages are not: there, for one, the values only the browser
      // knows are set in effects on purpose, so the pre-rendered page and the first render agree.
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      // The videos are generated clips: there are no captions to offer.
      "jsx-a11y/media-has-caption": "off",
    },
  },
  {
    files: ["scripts/**", "*.config.ts", "*.config.js", "vite.*.ts"],
    languageOptions: { globals: { ...globals.node } },
  },
  // Pages, layout and stores reach a feature through its index; tests may look inside.
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/features/**", "src/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [{ regex: "^@/features/[^/]+/.+", message: throughIndex }] }],
    },
  },
  // Inside a feature: its own files by relative paths, other features through their index.
  ...features.map((name) => ({
    files: [`src/features/${name}/**/*.{ts,tsx}`],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            { regex: `^@/features/(?!${name}(/|$))[^/]+/.+`, message: throughIndex },
            { regex: "^\\.\\./\\.\\./", message: `Leave the feature through @/ paths. ${throughIndex}` },
          ],
        },
      ],
    },
  })),
);
