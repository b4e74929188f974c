// The page's side of the web back-end: the canvas, the text area, the keys
// and touch buttons, and the end of the run. Linked into the program's .js.
mergeInto(LibraryManager.library, {
  $ringsweepPage__deps: ['$callUserCallback'],
  $ringsweepPage: {
    width: 320,
    height: 200,
    image: null,
    ended: false,
    element: function(id) {
      return document.getElementById(id);
    },

    // Editing keys without a character give NUL and their PC scan code; the
    // keypad's arrows give the same names as the grey ones while NumLock is off.
    scanCode: function(key) {
      switch (key) {
        case 'ArrowLeft': return 75;
        case 'ArrowRight': return 77;
        case 'ArrowUp': return 72;
        case 'ArrowDown': return 80;
        case 'Home': return 71;
        case 'End': return 79;
        case 'PageUp': return 73;
        case 'PageDown': return 81;
        case 'Insert': return 82;
        case 'Delete': return 83;
      }
      return 0;
    },

    // The key number (character code, or 256 + scan code) of a key press, or
    // -1 for one the run does not take. With Ctrl, Alt or Meta held the press
    // is the browser's: that drops the break combination Ctrl+C too.
    keyNumber: function(event) {
      if (event.ctrlKey || event.altKey || event.metaKey) return -1;
      switch (event.key) {
        case 'Enter': return 13;
        case 'Escape': return 27;
        case 'Backspace': return 8;
      }
      const scan = ringsweepPage.scanCode(event.key);
      if (scan) return 256 + scan;
      if (event.key.length === 1) {
        const code = event.key.charCodeAt(0);
        if ((code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff)) return code;
      }
      return -1;
    },

    onKeyDown: function(event) {
      if (ringsweepPage.ended) return;
      const number = ringsweepPage.keyNumber(event);
      if (number < 0) return;
      // The run takes the key, so the page does nothing else with it: no
      // scrolling on the arrows or Space, no focused button pressed by Enter.
      event.preventDefault();
      ringsweepPage.pass(number, event.repeat);
    },

    onButton: function(event) {
      if (ringsweepPage.ended) return;
      ringsweepPage.pass(Number(event.currentTarget.dataset.key), false);
    },

    // Hands a key to the program; one that ends the pause under way wakes
    // the program from it at once.
    pass: function(number, repeat) {
      if (_ringsweep_key_pressed(number, repeat ? 1 : 0)) ringsweepPage.endPause();
    },

    pauseTimer: null,
    pauseWakeUp: null,
    endPause: function() {
      const page = ringsweepPage;
      const wakeUp = page.pauseWakeUp;
      if (!wakeUp) return;
      clearTimeout(page.pauseTimer);
      page.pauseTimer = null;
      page.pauseWakeUp = null;
      callUserCallback(wakeUp);
    },

    // The whole page goes fullscreen, so that the buttons stay under the picture.
    toggleFullscreen: function() {
      const page = document.documentElement;
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function() {});
      } else if (page.requestFullscreen) {
        page.requestFullscreen().catch(function() {});
      }
    },

    // The largest 4:3 box that fits the screen area, in whole device pixels,
    // so that each canvas pixel maps onto device pixels without blurring.
    fit: function() {
      const screen = ringsweepPage.element('screen');
      const canvas = ringsweepPage.element('picture');
      const ratio = window.devicePixelRatio || 1;
      const room = screen.getBoundingClientRect();
      const width = Math.floor(room.width * ratio);
      const height = Math.floor(room.height * ratio);
      let fitted_width = width, fitted_height = Math.floor(width * 3 / 4);
      if (fitted_height > height) {
        fitted_height = height;
        fitted_width = Math.floor(height * 4 / 3);
      }
      canvas.style.width = (fitted_width / ratio) + 'px';
      canvas.style.height = (fitted_height / ratio) + 'px';
    },

    // The text area stays in place over the canvas, empty while the picture
    // shows: it is the page's live region, and one that was hidden would not
    // be read out when the ending message appears.
    showCanvas: function(visible) {
      ringsweepPage.element('picture').hidden = !visible;
    },
  },

  ringsweep_page_listen__deps: ['$ringsweepPage'],
  ringsweep_page_listen: function() {
    const page = ringsweepPage;
    const canvas = page.element('picture');
    canvas.width = page.width;
    canvas.height = page.height;
    const context = canvas.getContext('2d', {alpha: false});
    page.context = context;
    page.image = context.createImageData(page.width, page.height);
    window.addEventListener('keydown', page.onKeyDown);
    for (const button of document.querySelectorAll('#buttons button[data-key]')) {
      button.addEventListener('click', page.onButton);
    }
    // Pressing a button must not take the keyboard's focus away from the page.
    for (const button of document.querySelectorAll('#buttons button')) {
      button.addEventListener('mousedown', function(event) { event.preventDefault(); });
    }
    page.element('fullscreen').addEventListener('click', page.toggleFullscreen);
    new ResizeObserver(page.fit).observe(page.element('screen'));
    window.addEventListener('resize', page.fit);
    page.fit();
    document.body.dataset.run = 'running';
  },

  ringsweep_page_write_text__deps: ['$ringsweepPage'],
  ringsweep_page_write_text: function(text, length) {
    const area = ringsweepPage.element('text');
    area.textContent += UTF8ToString(text, length) + '\n';
  },

  ringsweep_page_clear_text__deps: ['$ringsweepPage'],
  ringsweep_page_clear_text: function() {
    ringsweepPage.element('text').textContent = '';
  },

  ringsweep_page_open_picture__deps: ['$ringsweepPage'],
  ringsweep_page_open_picture: function() {
    ringsweepPage.showCanvas(true);
  },

  ringsweep_page_paint__deps: ['$ringsweepPage'],
  ringsweep_page_paint: function(pixels) {
    const page = ringsweepPage;
    page.image.data.set(HEAPU8.subarray(pixels, pixels + page.width * page.height * 4));
    page.context.putImageData(page.image, 0, 0);
  },

  // Resumes the program at the browser's next animation frame, which a
  // hidden tab never gets: the program just waits until it is seen again.
  ringsweep_page_wait_for_refresh__deps: ['$callUserCallback'],
  ringsweep_page_wait_for_refresh: function() {
    Asyncify.handleSleep(function(wakeUp) {
      requestAnimationFrame(function() { callUserCallback(wakeUp); });
    });
  },

  // The replay's pause: one timer, which an Enter or an Escape pressed
  // meanwhile cuts short (see endPause).
  ringsweep_page_pause__deps: ['$ringsweepPage'],
  ringsweep_page_pause: function(milliseconds) {
    const page = ringsweepPage;
    Asyncify.handleSleep(function(wakeUp) {
      page.pauseWakeUp = wakeUp;
      page.pauseTimer = setTimeout(page.endPause, milliseconds);
    });
  },

  // The end of the run: the picture goes, the text area says so, the keys and
  // buttons stop, and a failure also goes to the console.
  ringsweep_page_end__deps: ['$ringsweepPage'],
  ringsweep_page_end: function(status, message, length) {
    const page = ringsweepPage;
    page.ended = true;
    window.removeEventListener('keydown', page.onKeyDown);
    for (const button of document.querySelectorAll('#buttons button[data-key]')) {
      button.disabled = true;
    }
    const text = UTF8ToString(message, length);
    if (text) console.error(text);
    page.showCanvas(false);
    page.element('text').textContent =
        (text ? text + '\n\n' : '') + 'The animation has ended. Reload the page to start it again.\n';
    document.body.dataset.run = 'ended';
  },
});
