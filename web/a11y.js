// The screen reader's and the keyboard's layer over the canvas.
//
// The program describes what its current screen shows (web_targets): its
// buttons with their Indonesian names, the player's seek bar, loop and play
// buttons, the song's heading and the time played, each with its press area
// in screen pixels. This layer keeps one real element for each, laid over
// the canvas where the target stands, in reading order, and updates them
// after every frame that drew (a screen that did not draw did not change).
// Activating one (a screen reader's double tap, Enter or Space on a focused
// button, a click) asks the program for a press at the target's centre
// (web_activate), the same press a tap there would be. The arrow keys step
// the seek bar and Space, where no button has the focus, presses play
// (web_key). The elements let the pointer through: a finger on the screen
// still lands on the canvas.
//
// It also tells the program whether the system asks for reduced motion.
'use strict';

window.RinjapelA11y = (() => {
  // The program's keys (plat::Key): Space 3, Left 4, Right 5.
  const KEY = { ' ': 3, ArrowLeft: 4, ArrowRight: 5 };

  const STYLE = `
    #rj-a11y { position: fixed; inset: 0; pointer-events: none; z-index: 1; }
    #rj-a11y > * {
      position: fixed; box-sizing: border-box; margin: 0; padding: 0; border: 0;
      background: transparent; color: transparent; font-size: 1px; overflow: hidden;
      pointer-events: none; border-radius: 6px; outline: none;
    }
    #rj-a11y > :focus-visible {
      outline: 4px solid #14143c; outline-offset: 0; box-shadow: inset 0 0 0 3px #fff, 0 0 0 7px #fff;
    }`;

  // Starts the layer on the program (Module) drawing into canvas; wake asks
  // for a frame soon. Returns the hook the frame loop calls after a frame.
  function attach(Module, canvas, wake) {
    const motion = window.matchMedia?.('(prefers-reduced-motion: reduce)');
    const tellMotion = () => Module._web_reduced_motion(motion?.matches ? 1 : 0);
    tellMotion();
    motion?.addEventListener?.('change', tellMotion);

    const style = document.createElement('style');
    style.textContent = STYLE;
    document.head.appendChild(style);
    const layer = document.createElement('div');
    layer.id = 'rj-a11y';
    layer.lang = 'id';
    document.body.appendChild(layer);

    const shown = new Map(); // target id -> its element
    let last = '';
    let refocus = false; // the focus was lost with a screen: the next one's first button takes it

    // A new element for a target of a role.
    function make(t) {
      let el;
      if (t.role === 'text' || t.role === 'heading') {
        el = document.createElement(t.role === 'heading' ? 'h1' : 'div');
      } else if (t.role === 'slider') {
        el = document.createElement('div');
        el.setAttribute('role', 'slider');
        el.tabIndex = 0;
        el.setAttribute('aria-valuemin', '0');
        el.setAttribute('aria-valuemax', '100');
      } else {
        el = document.createElement('button');
        el.type = 'button';
      }
      el.dataset.role = t.role;
      if (t.role !== 'text' && t.role !== 'heading') {
        el.addEventListener('click', (e) => {
          e.preventDefault();
          Module._web_activate(Number(el.dataset.id));
          wake();
        });
      }
      return el;
    }

    // The element of t made to say and stand where t does.
    function fit(el, t, view, box, ratio) {
      el.dataset.id = String(t.id);
      if (t.role === 'slider') {
        el.setAttribute('aria-label', t.label);
        el.setAttribute('aria-valuetext', t.value);
        el.setAttribute('aria-valuenow', String(Math.round(t.amount)));
      } else if (el.textContent !== t.label) {
        el.textContent = t.label;
      }
      if (t.role === 'toggle') el.setAttribute('aria-pressed', t.on ? 'true' : 'false');
      const [scale, ox, oy] = view;
      const [l, tp, r, b] = t.area;
      el.style.left = `${box.left + (ox + l * scale) / ratio}px`;
      el.style.top = `${box.top + (oy + tp * scale) / ratio}px`;
      el.style.width = `${((r - l) * scale) / ratio}px`;
      el.style.height = `${((b - tp) * scale) / ratio}px`;
    }

    // Brings the layer in step with the program's targets.
    function update() {
      const text = Module.UTF8ToString(Module._web_targets());
      if (text === last) return;
      last = text;
      const { view, targets } = JSON.parse(text);
      const box = canvas.getBoundingClientRect();
      const ratio = canvas.width / (box.width || 1);
      const focusWasHere = layer.contains(document.activeElement);
      const keep = new Set(targets.map((t) => String(t.id)));
      for (const [id, el] of shown) {
        if (!keep.has(id)) {
          el.remove();
          shown.delete(id);
        }
      }
      let before = layer.firstChild;
      for (const t of targets) {
        const id = String(t.id);
        let el = shown.get(id);
        if (!el || el.dataset.role !== t.role) {
          // An element whose target took another role goes; the place to
          // insert at moves past it first.
          if (el && el === before) before = el.nextSibling;
          el?.remove();
          el = make(t);
          shown.set(id, el);
        }
        fit(el, t, view, box, ratio);
        // In reading order; an element already in its place is not moved,
        // so that the focus stays on it.
        if (el !== before) layer.insertBefore(el, before);
        before = el.nextSibling;
      }
      // The screen changed under the focus: it goes to the new screen's
      // first button, once that screen stands (between two screens, a frame
      // shows none).
      if ((focusWasHere || refocus) && !layer.contains(document.activeElement)) {
        const first = layer.querySelector('button, [role=slider]');
        first?.focus();
        refocus = !first;
      }
    }

    // The keys the program takes itself: the arrows, and Space where no
    // button has the focus (on a button Space clicks it).
    window.addEventListener('keydown', (e) => {
      const code = KEY[e.key];
      if (code === undefined || e.altKey || e.ctrlKey || e.metaKey) return;
      if (e.key === ' ' && e.target instanceof HTMLButtonElement) return;
      e.preventDefault();
      Module._web_key(code);
      wake();
    });

    return {
      afterFrame: update,
      // The app has ended: nothing is left to read or press.
      clear() {
        layer.replaceChildren();
        shown.clear();
        last = '';
      },
    };
  }

  return { attach };
})();
