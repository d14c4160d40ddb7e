// Plays the queue of stereo chunks that the page posts (48 kHz, interleaved),
// resampled to the context's rate where that differs. It reports how many
// samples it has played and how many it had to fill with silence because the
// queue ran dry (gaps), a few times a second.
class RinjapelOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.queue = [];
    this.index = 0; // the next sample of queue[0]
    this.step = options.processorOptions.sourceRate / sampleRate;
    this.frac = 0;
    this.played = 0;
    this.gaps = 0;
    this.blocks = 0;
    this.paused = false;
    this.started = false;
    this.tl = this.tr = 0; // the sample take() read
    this.pl = this.pr = this.ll = this.lr = 0; // the two latest, interpolated between
    this.port.onmessage = (e) => {
      if (e.data instanceof Float32Array) this.queue.push(e.data);
      else if ('pause' in e.data) this.paused = e.data.pause;
      else if (e.data.drop) this.drop(e.data.played);
    };
  }

  // Drops the queue (silence, the page going idle): the count goes on from
  // what the page posted, and a dry queue is no gap until sound comes again.
  drop(played) {
    this.queue = [];
    this.index = 0;
    this.played = played;
    this.started = false;
    this.port.postMessage({ played: this.played, gaps: this.gaps });
  }

  // Reads the next source sample into tl, tr; false where the queue is dry.
  take() {
    while (this.queue.length && this.index >= this.queue[0].length) {
      this.queue.shift();
      this.index = 0;
    }
    if (!this.queue.length) return false;
    const c = this.queue[0];
    this.tl = c[this.index];
    this.tr = c[this.index + 1];
    this.index += 2;
    this.played++;
    this.started = true;
    return true;
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1];
    if (this.paused) return true;
    for (let i = 0; i < left.length; i++) {
      if (this.step === 1) {
        if (this.take()) {
          left[i] = this.tl;
          right[i] = this.tr;
        } else if (this.started) this.gaps++;
        continue;
      }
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
    if (++this.blocks % 8 === 0) this.port.postMessage({ played: this.played, gaps: this.gaps });
    return true;
  }
}

registerProcessor('rinjapel-output', RinjapelOutput);
