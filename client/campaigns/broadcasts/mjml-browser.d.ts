// The compiler ships as a browser bundle without type declarations.
declare module 'mjml-browser' {
  const mjml: (source: string, options?: Record<string, unknown>) => { html: string; errors?: { formattedMessage?: string; message?: string }[] };
  export default mjml;
}
