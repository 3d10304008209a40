import { readStoredApiKey } from "@/lib/storage";

/** Where the program serves its own OpenAPI description. */
export const DESCRIPTION_URL = "/api/openapi.json";

/**
 * Draws the description into `node` with the packaged renderer, which is fetched only here: no
 * other page carries it. The key stored for the pages is filled in for "Try it out".
 */
export async function renderDescription(node: HTMLElement): Promise<void> {
  const [{ default: SwaggerUIBundle }] = await Promise.all([
    import("swagger-ui-dist/swagger-ui-es-bundle.js"),
    import("swagger-ui-dist/swagger-ui.css"),
  ]);
  await new Promise<void>((resolve) => {
    const ui = SwaggerUIBundle({
      url: DESCRIPTION_URL,
      domNode: node,
      deepLinking: true,
      // The renderer's own default sends the description to an outside validator.
      validatorUrl: null,
      defaultModelsExpandDepth: 0,
      onComplete: () => {
        const key = readStoredApiKey();
        if (key) ui.preauthorizeApiKey("ApiKey", key);
        resolve();
      },
    });
  });
}
