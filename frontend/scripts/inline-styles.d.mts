export function inlineStyles(html: string, readStyle: (href: string) => string | undefined): string;
