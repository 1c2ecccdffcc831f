// A small W3C WebDriver client over fetch: just what the suites need.

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(status, value) {
    super(`WebDriver ${status}: ${value?.error ?? ''} ${value?.message ?? JSON.stringify(value)}`);
    this.value = value;
  }
}

export async function request(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    // A hung driver fails the test instead of stalling the whole run.
    signal: AbortSignal.timeout(120000),
  });
  const json = await res.json().catch(() => ({}));
  if (!res.ok) throw new WebDriverError(res.status, json.value);
  return json.value;
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, capabilities) {
    const value = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, value.sessionId);
  }

  cmd(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  // Runs `script` (a function body) in the page; `arguments` holds args.
  execute(script, args = []) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }

  // Runs `script`; it ends by calling arguments[arguments.length - 1](result).
  executeAsync(script, args = []) {
    return this.cmd('POST', '/execute/async', { script, args });
  }

  setTimeouts(ms) {
    return this.cmd('POST', '/timeouts', { script: ms, pageLoad: ms, implicit: 0 });
  }

  async find(css) {
    const value = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return value[ELEMENT];
  }

  click(element) {
    return this.cmd('POST', `/element/${element}/click`, {});
  }

  text(element) {
    return this.cmd('GET', `/element/${element}/text`);
  }

  windowRect() {
    return this.cmd('GET', '/window/rect');
  }

  setWindowRect(rect) {
    return this.cmd('POST', '/window/rect', rect);
  }

  // PNG of the page, base64.
  screenshot() {
    return this.cmd('GET', '/screenshot');
  }

  delete() {
    return this.cmd('DELETE', '');
  }
}
