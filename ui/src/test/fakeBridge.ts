// A stand-in for the shell's window.__bridge: command answers by name, recorded calls,
// and events the test can send. Install it in beforeEach; it is removed after each test.
import { vi } from 'vitest';
import type { BridgeEvent, ShellBridge } from '../lib/bridge';

export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  /** Every invoke, in order. */
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  /** Sets the answer of one command: a value, or a function of the arguments (throw to refuse). */
  on(name: string, answer: Handler | unknown): void;
  /** Sends an event to every listener of that name. */
  emit(event: string, payload: unknown): void;
  /** Names of the events with a live subscription. */
  listeners(): string[];
  bridge: ShellBridge;
}

export function installFakeBridge(answers: Record<string, Handler | unknown> = {}): FakeBridge {
  const table = new Map<string, Handler | unknown>(Object.entries(answers));
  const subs = new Map<number, { event: string; handler: (e: BridgeEvent) => void }>();
  let nextSub = 0;
  const calls: FakeBridge['calls'] = [];

  const bridge: ShellBridge = {
    invoke: vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
      calls.push({ name, args });
      if (!table.has(name)) throw `Command ${name} not found`;
      const answer = table.get(name);
      return typeof answer === 'function' ? await (answer as Handler)(args) : answer;
    }),
    listen: vi.fn(async (event: string, handler: (e: BridgeEvent) => void) => {
      const id = nextSub++;
      subs.set(id, { event, handler });
      return () => {
        subs.delete(id);
      };
    }),
    localFileUrl: (path: string) => `http://127.0.0.1:1/token/${encodeURIComponent(path)}`,
  };
  window.__bridge = bridge;

  return {
    calls,
    bridge,
    on: (name, answer) => table.set(name, answer),
    emit: (event, payload) => {
      for (const sub of [...subs.values()]) if (sub.event === event) sub.handler({ event, payload });
    },
    listeners: () => [...subs.values()].map((s) => s.event),
  };
}

/** Calls of one command, in order. */
export function callsOf(fake: FakeBridge, name: string) {
  return fake.calls.filter((c) => c.name === name).map((c) => c.args);
}
