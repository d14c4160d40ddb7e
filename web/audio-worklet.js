// Plays the queue of stereo batches that the page posts (48 kHz; a batch
// holds its left channel, then its right), resampled to the context's rate
// where that differs. Where no resampling is needed a block is copied with
// TypedArray.set. It reports how many samples it has played and how many it
// had to fill with silence because the queue ran dry (gaps), each time it
// finishes a batch (a few times a second), with the context's time then, and
// as sound begins after the queue was dry or dropped.
class RinjapelOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.queue = []; // batches: {l, r} of one length
    this.index = 0; // the next sample of queue[0]
    this.step = options.processorOptions.sourceRate / sampleRate;
    this.frac = 0;
    this.played = 0;
    this.gaps = 0;
    this.paused = false;
    this.started = false;
    this.sounding = false; // a block that is not silence played since the queue was dry
    this.tl = this.tr = 0; // the sample take() read
    this.pl = this.pr = this.ll = this.lr = 0; // the two latest, interpolated between
    this.port.onmessage = (e) => {
      if (e.data instanceof Float32Array) {
        const n = e.data.length / 2;
        this.queue.push({ l: e.data.subarray(0, n), r: e.data.subarray(n) });
      } else if ('pause' in e.data) this.paused = e.data.pause;
      else if (e.data.drop) this.drop(e.data.played);
    };
  }

  report(began = false) {
    this.port.postMessage({ played: this.played, gaps: this.gaps, time: currentTime, began });
  }

  // The first block that is not silence since the queue was dry or dropped
  // is reported before it plays: the page learns when sound began
  // (measuring).
  begin(n) {
    if (this.sounding || !this.queue.length) return;
    const c = this.queue[0], end = Math.min(c.l.length, this.index + n);
    for (let i = this.index; i < end; i++) {
      if (c.l[i] !== 0 || c.r[i] !== 0) {
        this.sounding = true;
        this.report(true);
        return;
      }
    }
  }

  // Drops the queue (silence): the count goes on from what the page
  // posted, and a dry queue is no gap until sound comes again.
  drop(played) {
    this.queue = [];
    this.index = 0;
    this.played = played;
    this.started = this.sounding = false;
    this.report();
  }

  // The batch at the queue's head, moving past one played to its end (and
  // reporting then); null where the queue is dry.
  head() {
    while (this.queue.length && this.index >= this.queue[0].l.length) {
      this.queue.shift();
      this.index = 0;
      this.report();
    }
    return this.queue.length ? this.queue[0] : null;
  }

  // Reads the next source sample into tl, tr; false where the queue is dry.
  take() {
    const c = this.head();
    if (!c) return (this.sounding = false);
    this.tl = c.l[this.index];
    this.tr = c.r[this.index];
    this.index++;
    this.played++;
    this.started = true;
    return true;
  }

  // Copies the block from the queue as it lies; what it lacks is a gap.
  copy(left, right) {
    for (let at = 0; at < left.length;) {
      const c = this.head();
      if (!c) {
        if (this.started) this.gaps += left.length - at;
        this.sounding = false;
        return;
      }
      const n = Math.min(left.length - at, c.l.length - this.index);
      left.set(c.l.subarray(this.index, this.index + n), at);
      right.set(c.r.subarray(this.index, this.index + n), at);
      this.index += n;
      this.played += n;
      this.started = true;
      at += n;
    }
    this.head(); // a batch just finished is reported now
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1];
    if (this.paused) return true;
    this.begin(left.length);
    if (this.step === 1) {
      this.copy(left, right);
      return true;
    }
    for (let i = 0; i < left.length; i++) {
      // Linear interpolation between the two latest source samples.
      this.frac += this.step;
      while (this.frac >= 1) {
        this.pl = this.ll;
        this.pr = this.lr;
        if (!this.take()) {
          if (this.started) this.gaps++;
          this.pl = this.pr = this.tl = this.tr = 0;
          this.frac = 1;
        }
        this.ll = this.tl;
        this.lr = this.tr;
        this.frac -= 1;
      }
      left[i] = this.pl + (this.ll - this.pl) * this.frac;
      right[i] = this.pr + (this.lr - this.pr) * this.frac;
    }
    return true;
  }
}

registerProcessor('rinjapel-output', RinjapelOutput);
