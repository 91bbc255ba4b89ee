// A stand-in for the browser's Audio in unit tests: records what was played
// and can refuse playback for chosen addresses, as a browser does before a
// user gesture.

export class FakeAudio {
  static made: FakeAudio[] = [];
  static refused = new Set<string>();
  /** Every play as "address@volume", in order. */
  static log: string[] = [];

  volume = 1;
  currentTime = 3.5;
  plays: { volume: number; at: number }[] = [];
  loads = 0;

  constructor(public src: string) {
    FakeAudio.made.push(this);
  }

  play(): Promise<void> {
    this.plays.push({ volume: this.volume, at: this.currentTime });
    FakeAudio.log.push(`${this.src}@${this.volume}`);
    return FakeAudio.refused.has(this.src) ? Promise.reject(new Error('NotAllowedError')) : Promise.resolve();
  }

  load(): void {
    this.loads += 1;
  }

  static reset(): void {
    FakeAudio.made = [];
    FakeAudio.refused = new Set();
    FakeAudio.log = [];
  }
}
