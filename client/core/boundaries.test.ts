// The core (boot, request layer, socket, stores, layouts) is shared by every
// feature and must not depend on any of them: features reach the core, and
// the core reaches features only through events and registered handlers.
// These tests read the import statements of every core source file.

import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const coreDir = dirname(fileURLToPath(import.meta.url));
const clientDir = dirname(coreDir);
// Everything beside the core in the client folder that holds source is a feature.
const NOT_FEATURES = new Set(['core', 'public', 'tests', 'node_modules', 'dist']);
const features = readdirSync(clientDir).filter((name) => statSync(join(clientDir, name)).isDirectory() && !NOT_FEATURES.has(name));
// The route table is where the application names its pages; it loads them on first use.
const ROUTE_TABLE = join(coreDir, 'router', 'routes.ts');

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|vue)$/.test(name) ? [path] : [];
  });
}

export interface ImportRef {
  specifier: string;
  dynamic: boolean;
  /** `import type …`: gone once compiled, so it makes no run-time dependency. */
  typeOnly?: boolean;
}

/** Every module a source text imports: static and type imports, re-exports, side-effect and dynamic imports. */
export function importsOf(source: string): ImportRef[] {
  const refs: ImportRef[] = [];
  for (const m of source.matchAll(/(?:^|[\s;])(?:import|export)\s([^'"`;]*?)\sfrom\s*['"]([^'"]+)['"]/g)) {
    refs.push({ specifier: m[2], dynamic: false, ...(/^type\s/.test(m[1]) ? { typeOnly: true } : {}) });
  }
  for (const m of source.matchAll(/(?:^|[\s;])import\s*['"]([^'"]+)['"]/g)) refs.push({ specifier: m[1], dynamic: false });
  for (const m of source.matchAll(/\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g)) refs.push({ specifier: m[1], dynamic: true });
  return refs;
}

/** The feature folder a relative import from `file` lands in ('' for none). */
function featureOf(file: string, specifier: string): string {
  if (!specifier.startsWith('.')) return '';
  const target = relative(clientDir, resolve(dirname(file), specifier));
  const top = target.split(sep)[0];
  return features.includes(top) ? top : '';
}

describe('the core knows no feature', () => {
  it('finds every kind of import (the scanner itself)', () => {
    const sample = [
      "import { a } from '../../chat/store';",
      "import type { B } from '../crm/types';",
      "export * from '../channels/x';",
      "import '../admin/side-effect.css';",
      "const P = defineAsyncComponent(() => import('../../calls/Dialer.vue'));",
      'import {\n  c,\n  d,\n} from "./local";',
    ].join('\n');
    expect(importsOf(sample)).toEqual([
      { specifier: '../../chat/store', dynamic: false },
      { specifier: '../crm/types', dynamic: false, typeOnly: true },
      { specifier: '../channels/x', dynamic: false },
      { specifier: './local', dynamic: false },
      { specifier: '../admin/side-effect.css', dynamic: false },
      { specifier: '../../calls/Dialer.vue', dynamic: true },
    ]);
  });

  it('no core file imports from a feature folder (the route table only loads pages)', () => {
    expect(features).toEqual(expect.arrayContaining(['chat', 'crm']));
    const offending: string[] = [];
    for (const file of sourceFiles(coreDir)) {
      if (file.endsWith('.test.ts')) continue;
      for (const ref of importsOf(readFileSync(file, 'utf8'))) {
        if (!featureOf(file, ref.specifier)) continue;
        if (file === ROUTE_TABLE && ref.dynamic) continue;
        offending.push(`${relative(clientDir, file)} → ${ref.specifier}`);
      }
    }
    expect(offending).toEqual([]);
  });
});

/** The core source file a relative import names ('' when it is not one). */
function resolveCore(file: string, specifier: string): string {
  if (!specifier.startsWith('.')) return '';
  const base = resolve(dirname(file), specifier);
  const found = [base, `${base}.ts`, join(base, 'index.ts')].find((p) => existsSync(p) && statSync(p).isFile());
  return found && found.startsWith(coreDir + sep) ? found : '';
}

describe('the core modules', () => {
  it('do not import each other in a circle (handlers are passed in instead)', () => {
    const graph = new Map<string, string[]>();
    for (const file of sourceFiles(coreDir)) {
      if (file.endsWith('.test.ts')) continue;
      const deps = importsOf(readFileSync(file, 'utf8'))
        .filter((r) => !r.dynamic && !r.typeOnly)
        .map((r) => resolveCore(file, r.specifier))
        .filter(Boolean);
      graph.set(file, deps);
    }
    const circles: string[] = [];
    const state = new Map<string, 'open' | 'done'>();
    const path: string[] = [];
    const visit = (file: string) => {
      state.set(file, 'open');
      path.push(file);
      for (const dep of graph.get(file) ?? []) {
        if (state.get(dep) === 'open') circles.push([...path.slice(path.indexOf(dep)), dep].map((f) => relative(coreDir, f)).join(' → '));
        else if (!state.has(dep)) visit(dep);
      }
      path.pop();
      state.set(file, 'done');
    };
    for (const file of graph.keys()) if (!state.has(file)) visit(file);
    expect(graph.size).toBeGreaterThan(50);
    expect(circles).toEqual([]);
  });
});
