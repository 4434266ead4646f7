// The page's settings, kept in the browser's storage between visits. Whatever is stored is
// read back through the same bounds as the form's, so a stale or edited entry cannot give the
// engine a value it refuses.
import { defaultReviewNodes } from './review.js';

const storageKey = 'quenmoor.analysis.settings';

// Each setting's default and how a stored value is made valid; `limits` are the engine's, read
// from its "uci" reply, and the browser's processor count.
function schema(limits) {
  const clamp = (low, high) => (value, fallback) => {
    const number = Math.round(Number(value));
    return Number.isFinite(number) ? Math.min(high, Math.max(low, number)) : fallback;
  };
  const oneOf = (choices) => (value, fallback) => (choices.includes(value) ? value : fallback);
  return {
    lines: { fallback: 1, valid: clamp(1, 5) },
    threads: { fallback: limits.threadsDefault, valid: clamp(1, limits.threadsMax) },
    hash: { fallback: limits.hashDefault, valid: clamp(limits.hashMin, limits.hashMax) },
    evaluation: { fallback: limits.evaluationDefault, valid: oneOf(limits.evaluations) },
    reviewNodes: { fallback: defaultReviewNodes, valid: clamp(1_000, 100_000_000) },
    playSide: { fallback: 'white', valid: oneOf(['white', 'black']) },
    skill: { fallback: limits.skillMax, valid: clamp(limits.skillMin, limits.skillMax) },
    timeMode: { fallback: 'move', valid: oneOf(['move', 'clock']) },
    moveSeconds: { fallback: 2, valid: clamp(1, 600) },
    clockMinutes: { fallback: 5, valid: clamp(1, 180) },
    clockIncrement: { fallback: 3, valid: clamp(0, 60) },
  };
}

// The bounds that the engine's options and the browser give the settings.
export function settingLimits(options, processors) {
  const spin = (name, fallback) => options.get(name) ?? fallback;
  const threads = spin('Threads', { min: 1, max: 1, default: '1' });
  const hash = spin('Hash', { min: 4, max: 256, default: '16' });
  const skill = spin('Skill Level', { min: 0, max: 20, default: '20' });
  const evaluation = options.get('Evaluation');
  // Until the engine offers an Evaluation with a Network, the page leaves that option alone.
  const evaluations = evaluation?.type === 'combo' ? evaluation.vars : [];
  const threadsMax = Math.max(1, Math.min(threads.max, processors || 1));
  return {
    threadsMax,
    threadsDefault: Math.min(threadsMax, Number(threads.default) || 1),
    hashMin: hash.min,
    hashMax: hash.max,
    hashDefault: Number(hash.default) || hash.min,
    evaluations,
    evaluationDefault: evaluations.includes('Network') ? 'Network' : null,
    skillMin: skill.min,
    skillMax: skill.max,
  };
}

export class Settings {
  #schema;
  values = {};

  constructor(limits, storage = globalThis.localStorage) {
    this.#schema = schema(limits);
    this.storage = storage;
    let stored = {};
    try {
      stored = JSON.parse(storage?.getItem(storageKey) ?? '{}') ?? {};
    } catch {
      // A broken entry is as good as none.
    }
    for (const [name, { fallback, valid }] of Object.entries(this.#schema)) {
      this.values[name] = name in stored ? valid(stored[name], fallback) : fallback;
    }
  }

  // Sets one setting through its bounds and stores them all; returns the value kept.
  set(name, value) {
    const entry = this.#schema[name];
    if (!entry) return undefined;
    this.values[name] = entry.valid(value, this.values[name]);
    try {
      this.storage?.setItem(storageKey, JSON.stringify(this.values));
    } catch {
      // Storage may be full or refused (a private window): the settings last for this visit.
    }
    return this.values[name];
  }

  // The engine's options that follow the settings, as [name, value] pairs.
  engineOptions() {
    const options = [['Threads', this.values.threads], ['Hash', this.values.hash], ['MultiPV', this.values.lines]];
    if (this.values.evaluation) options.push(['Evaluation', this.values.evaluation]);
    return options;
  }
}
