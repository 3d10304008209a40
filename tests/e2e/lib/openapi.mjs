// Checks answers of the real program against its own OpenAPI description: the status must be one
// the operation documents, and a JSON body must validate against that status's schema.
import Ajv2020 from 'ajv/dist/2020.js';

const pointer = (...parts) => '#/' + parts.map((p) => String(p).replaceAll('~', '~0').replaceAll('/', '~1')).join('/');

function resolve(doc, node) {
  while (node && node.$ref) {
    node = node.$ref.slice(2).split('/').map((p) => p.replaceAll('~1', '/').replaceAll('~0', '~'))
      .reduce((at, key) => at?.[key], doc);
  }
  return node;
}

// "/api/tasks/{id}" matches "/api/tasks/abc"; a folder's "{path}" takes the rest of the path.
function templateMatches(template, path) {
  const source = template.split('/').map((seg) => {
    if (seg === '{path}') return '.+';
    if (/^\{[^}]+\}$/.test(seg)) return '[^/]+';
    return seg.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  }).join('/');
  return new RegExp(`^${source}$`).test(path);
}

export function openApiChecker(doc) {
  // `example` and the other OpenAPI words beside the schema words are no JSON Schema keywords.
  const ajv = new Ajv2020({ strict: false, allErrors: true, validateFormats: false });
  ajv.addSchema(doc, 'openapi.json');
  const validators = new Map();
  const validator = (ref) => {
    if (!validators.has(ref)) validators.set(ref, ajv.compile({ $ref: 'openapi.json' + ref }));
    return validators.get(ref);
  };
  const covered = new Set();

  // The operation of the description that takes this request, with the paths of literal
  // segments preferred over templates (as the router tries its routes in order).
  function operation(method, path) {
    const templates = Object.keys(doc.paths).filter((t) => templateMatches(t, path));
    templates.sort((a, b) => (a.includes('{') ? 1 : 0) - (b.includes('{') ? 1 : 0));
    for (const t of templates) {
      const op = doc.paths[t][method.toLowerCase()];
      if (op) return { template: t, op };
    }
    return null;
  }

  // The schema pointer of a media type of the response, following a $ref to a shared response.
  function schemaRef(template, method, status, mediaType) {
    const op = doc.paths[template][method.toLowerCase()];
    const response = op.responses[status];
    if (!response) return { documented: false };
    const base = response.$ref ? response.$ref.slice(1) : pointer('paths', template, method.toLowerCase(), 'responses', status).slice(1);
    const content = resolve(doc, response).content;
    if (!content) return { documented: true };
    const type = Object.keys(content).find((t) => mediaType.startsWith(t));
    return { documented: true, types: Object.keys(content), type, ref: type && `#${base}/content/${pointer(type).slice(2)}/schema` };
  }

  // Throws when `text` with `status` and `contentType` is not what the description promises.
  function check(method, target, status, contentType, text) {
    const path = decodeURIComponent(target.split('?')[0]);
    const found = operation(method, path);
    if (!found) throw new Error(`${method} ${path}: no operation of the description takes it`);
    covered.add(`${method} ${found.template}`);
    const where = `${method} ${target} → ${status}`;
    const s = schemaRef(found.template, method, String(status), contentType);
    if (!s.documented) throw new Error(`${where}: status not documented`);
    if (!s.types) return;
    const binary = s.types.includes('application/octet-stream');
    if (!s.type && !binary) throw new Error(`${where}: content type ${contentType} is none of ${s.types.join(', ')}`);
    if (!contentType.startsWith('application/json')) return;
    const validate = validator(s.ref);
    if (!validate(JSON.parse(text)))
      throw new Error(`${where}: body does not match ${s.ref}:\n${ajv.errorsText(validate.errors, { separator: '\n' })}\n${text.slice(0, 600)}`);
  }

  // Every example of the description against the schema beside it.
  function checkExamples() {
    const failures = [];
    const visit = (node, at) => {
      if (!node || typeof node !== 'object') return;
      if (node.schema && ('example' in node || 'examples' in node) && at.at(-2) === 'content') {
        const ref = pointer(...at, 'schema');
        const samples = 'example' in node ? [node.example] : Object.values(node.examples).map((e) => e.value);
        if (at.at(-1).startsWith('application/json'))
          for (const sample of samples) {
            const validate = validator(ref);
            if (!validate(sample)) failures.push(`${ref}: ${ajv.errorsText(validate.errors)}`);
          }
      }
      for (const [k, v] of Object.entries(node)) if (k !== 'schema') visit(v, [...at, k]);
    };
    visit(doc.paths, ['paths']);
    visit(doc.components.responses, ['components', 'responses']);
    return failures;
  }

  const operations = () => Object.entries(doc.paths).flatMap(([t, item]) =>
    Object.keys(item).filter((m) => m !== 'parameters').map((m) => `${m.toUpperCase()} ${t}`));

  return { check, checkExamples, covered, operations };
}
