// The part of the renderer's bundle that the API page uses.
declare module "swagger-ui-dist/swagger-ui-es-bundle.js" {
  interface SwaggerUiOptions {
    url: string;
    domNode: HTMLElement;
    deepLinking?: boolean;
    validatorUrl?: string | null;
    tryItOutEnabled?: boolean;
    defaultModelsExpandDepth?: number;
    onComplete?: () => void;
  }
  interface SwaggerUiInstance {
    preauthorizeApiKey(scheme: string, key: string): void;
  }
  const SwaggerUIBundle: (options: SwaggerUiOptions) => SwaggerUiInstance;
  export default SwaggerUIBundle;
}
