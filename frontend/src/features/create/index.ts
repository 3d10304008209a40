export { CreatePage } from "./components/create-page";
export { STYLE_OPTIONS, NO_STYLE, type StyleOption, type StyleValue } from "./lib/styles";
