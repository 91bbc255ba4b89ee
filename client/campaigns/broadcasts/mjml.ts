// E-mail bodies: the starter template and the MJML compiler, which is loaded
// only when an e-mail broadcast is edited (it is large, and the sign-in page
// must stay small).

export const STARTER_MJML = `<mjml>
  <mj-body background-color="#f4f4f5">
    <mj-section background-color="#ffffff" padding="24px">
      <mj-column>
        <mj-text align="center" font-size="22px" font-weight="bold">Special Announcement</mj-text>
        <mj-text font-size="15px">Hello {FIRST},</mj-text>
        <mj-text font-size="15px" line-height="1.5">We have something new to share with you. Take a look at what we have prepared this season.</mj-text>
        <mj-button background-color="#1976d2" color="#ffffff" href="https://example.com">Learn More</mj-button>
        <mj-text font-size="15px">The {ORG} Team</mj-text>
      </mj-column>
    </mj-section>
    <mj-section>
      <mj-column>
        <mj-text align="center" font-size="12px" color="#888888">You received this email because you subscribed to updates from {ORG}.</mj-text>
      </mj-column>
    </mj-section>
  </mj-body>
</mjml>`;

export interface CompileResult {
  html: string;
  errors: string[];
}

type MjmlFn = (src: string, opts: Record<string, unknown>) => { html: string; errors?: { formattedMessage?: string; message?: string }[] };

let compiler: Promise<MjmlFn> | null = null;

export function loadCompiler(): Promise<MjmlFn> {
  if (!compiler) {
    compiler = import('mjml-browser').then((m) => ((m as { default?: unknown }).default ?? m) as MjmlFn);
    compiler.catch(() => {
      compiler = null;
    });
  }
  return compiler;
}

/** Compiles MJML; problems come back as texts (a source that cannot be read at all gives no HTML). */
export async function compileMjml(source: string): Promise<CompileResult> {
  let mjml: MjmlFn;
  try {
    mjml = await loadCompiler();
  } catch (e) {
    return { html: '', errors: ['The e-mail compiler could not be loaded: ' + (e instanceof Error ? e.message : String(e))] };
  }
  try {
    const out = mjml(source, { validationLevel: 'soft', keepComments: false });
    return { html: out.html || '', errors: (out.errors || []).map((e) => e.formattedMessage || e.message || String(e)) };
  } catch (e) {
    return { html: '', errors: [e instanceof Error ? e.message : String(e)] };
  }
}

/** The MJML an existing e-mail broadcast is edited from: `mjml`, else a `b` holding MJML, else the starter. */
export function mjmlOf(rec: { mjml?: unknown; b?: unknown }): string {
  if (typeof rec.mjml === 'string' && rec.mjml.trim()) return rec.mjml;
  if (typeof rec.b === 'string' && rec.b.includes('<mjml>')) return rec.b;
  return STARTER_MJML;
}
