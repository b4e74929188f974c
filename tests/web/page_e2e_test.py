#!/usr/bin/python3
"""The web page in headless Chromium, driven through chromedriver.

The page is served from build-web/ by a server of the test's own on
127.0.0.1 (a free port, stopped afterwards). The canvas is read back during
the replay and compared byte for byte with the six pages of a whole drawing,
which the core computes under Node.js; keys are typed into the page and its
touch buttons clicked.
"""

import os
import statistics
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import page_support as support
from page_support import wait_until


class PageTest(support.ChromiumPage, support.PageTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.address = cls.serve(support.OPTIONS.page).address
        cls.illegal_call_address = cls.serve(support.OPTIONS.illegal_call_page).address
        cls.driver = cls.start_chromium()

    def setUp(self):
        self.driver.set_window_size(1024, 800)
        self.driver.get(self.address)
        self.driver.get_log('browser')  # start each test with an empty console

    def tearDown(self):
        # Chromium's hint that the test's own frequent canvas reads would be
        # faster on a canvas made for them is the one warning that is not
        # the page's.
        problems = [entry for entry in self.driver.get_log('browser')
                    if entry['level'] in ('SEVERE', 'WARNING') and
                    'willReadFrequently' not in entry['message']]
        self.assertEqual(problems, [], 'the console has errors or warnings')

    # Looking at the page

    def ended(self):
        return self.run_state() == 'ended'

    def wait_for_every_page_to_differ(self):
        """Waits until the canvas shows a point of the arc sweep. Its first
        frame comes on view five frame steps after its own, when each of the
        six pages has a frame of the sweep of its own: a replay of what is
        drawn by then shows six pictures. Until the sweep's first frame every
        page may hold the same ring, and a replay of those shows one."""
        sweep = bytes(support.PALETTE[9])
        def shows_the_sweep():
            picture = self.canvas()
            return any(picture[i:i + 3] == sweep for i in range(0, len(picture), 4))
        if not wait_until(shows_the_sweep, 30, 0.05):
            self.fail('the arc sweep never came on view')

    def page_intervals(self, seconds, at_least=4):
        """The times between changes of picture, in ms, over at least `seconds`."""
        intervals = []
        deadline = time.monotonic() + 30
        while len(intervals) < at_least and time.monotonic() < deadline:
            changes = self.watch(seconds)
            times = [when for when, _ in changes[1:]]
            intervals += [b - a for a, b in zip(times, times[1:])]
        self.assertGreaterEqual(len(intervals), at_least, 'the pictures stopped changing')
        return intervals

    def picture_fits(self):
        """Checks that the picture is the largest centred 4:3 box of its area."""
        room = self.driver.execute_script(
            "const r = document.getElementById('screen').getBoundingClientRect();"
            "const c = document.getElementById('picture').getBoundingClientRect();"
            "return [r.width, r.height, c.width, c.height, c.left - r.left, c.top - r.top];")
        room_width, room_height, shown_width, shown_height, left, top = room
        self.assertAlmostEqual(shown_width * 3, shown_height * 4, delta=4)
        self.assertTrue(abs(shown_width - room_width) <= 1 or
                        abs(shown_height - room_height) <= 1,
                        'the picture is not as large as the page allows: %s' % room)
        self.assertAlmostEqual(left, (room_width - shown_width) / 2, delta=1)
        self.assertAlmostEqual(top, (room_height - shown_height) / 2, delta=1)

    def eventually(self, check, seconds=10):
        """Runs `check` until it passes, however long a busy machine takes
        to get there, up to `seconds`; then once more for its failure."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                return check()
            except AssertionError:
                time.sleep(0.1)
        return check()

    def fullscreen(self):
        return self.driver.execute_script('return document.fullscreenElement !== null')

    def wait_for_fullscreen(self, wanted):
        wait_until(lambda: self.fullscreen() == wanted, 10)
        self.assertEqual(self.fullscreen(), wanted)
        time.sleep(0.3)

    def assert_replay_of_a_part(self, pictures):
        """Checks that `pictures` are a replay of a drawing cut short."""
        self.assertLessEqual(len(pictures), 6)
        self.assertGreater(len(pictures), 1)
        for picture in pictures:
            self.assertNotIn(picture, self.pages, 'the drawing went on to its end')
            self.assert_part_of_the_drawing(picture)

    # Typing

    def press(self, key):
        self.driver.find_element(By.TAG_NAME, 'body').send_keys(key)

    def press_until(self, press, condition, what, tries=60):
        # The gaps between tries wander, so that the presses cannot lock onto
        # the replay's cycle and keep landing in the same part of it.
        for attempt in range(tries):
            press()
            time.sleep(0.05 + (attempt * 0.037) % 0.2)
            if condition():
                return
        self.fail(what)

    def press_until_ended(self, press):
        # The replay takes Escape only in its pace step, before the pause; one
        # typed during the pause is dropped, so it is typed until it is taken.
        self.press_until(press, self.ended, 'the run never ended')
        text = self.driver.find_element(By.ID, 'text')
        self.assertTrue(text.is_displayed())
        self.assertIn('has ended', text.text)
        self.assertIn('Reload', text.text)
        self.assertFalse(self.driver.find_element(By.ID, 'picture').is_displayed())
        # Nothing runs any more: a key or a button does nothing, and no
        # animation frame changes the canvas.
        before = self.canvas()
        self.press(Keys.ENTER)
        self.driver.find_element(By.CSS_SELECTOR, 'button[data-key="27"]').click()
        time.sleep(0.5)
        self.assertEqual(self.canvas(), before)

    # The tests

    def test_the_start_up_line_stays_on_view_for_one_refresh(self):
        # Watches the text area from the start of the document, and notes the
        # time of every refresh from a callback asked for before the page's
        # own, so it runs first in each refresh. A refresh shows the text as
        # it is after that refresh's callbacks: the line is on view for
        # exactly one when two refreshes start between its writing and its
        # clearing (it goes in the callbacks of the second).
        watch = self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {
            'source': "window.textChanges = []; window.refreshes = [];"
                      "(function note() { refreshes.push(performance.now());"
                      "  if (refreshes.length < 2000) requestAnimationFrame(note); })();"
                      "document.addEventListener('DOMContentLoaded', () => {"
                      "  new MutationObserver(records => { const now = performance.now();"
                      "    for (const r of records) {"
                      "      for (const n of r.addedNodes) textChanges.push(['+' + n.textContent, now]);"
                      "      for (const n of r.removedNodes) textChanges.push(['-' + n.textContent, now]);"
                      "  } }).observe(document.getElementById('text'),"
                      "               {childList: true, characterData: true, subtree: true});"
                      "});"})
        try:
            self.driver.get(self.address)
            self.wait_for_drawing_to_begin()
        finally:
            self.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument',
                                        {'identifier': watch['identifier']})
        changes = self.driver.execute_script('return window.textChanges')
        self.assertEqual([change for change, _ in changes], ['+1\n', '-1\n'])
        written, cleared = changes[0][1], changes[1][1]
        refreshes = self.driver.execute_script('return window.refreshes')
        between = [when for when in refreshes if written < when < cleared]
        self.assertEqual(len(between), 2, 'refreshes while the line was there: %s' % between)
        self.assertEqual(self.driver.find_element(By.ID, 'text').text, '')

    def test_an_illegal_function_call_is_shown_on_the_page_and_in_the_console(self):
        self.driver.get(self.illegal_call_address)
        wait_until(self.ended, 30, 0.05)
        self.assertTrue(self.ended())
        text = self.driver.find_element(By.ID, 'text')
        self.assertTrue(text.is_displayed())
        self.assertTrue(text.text.startswith('Illegal function call'), text.text)
        self.assertIn('has ended', text.text)
        errors = [entry['message'] for entry in self.driver.get_log('browser')
                  if entry['level'] == 'SEVERE']
        self.assertEqual(len(errors), 1, errors)
        self.assertIn('"Illegal function call"', errors[0])

    def test_the_page_opened_from_disk_plays(self):
        # As a double-click on index.html opens it: no server, no worker.
        page = os.path.abspath(support.OPTIONS.page)
        self.driver.get('file://' + os.path.join(page, 'index.html'))
        self.wait_for_replay()
        self.assertEqual(self.driver.execute_script(
            'return navigator.serviceWorker ? navigator.serviceWorker.controller : null'), None)

    def failed_page(self, change):
        """Serves a copy of the page that `change` (given its folder) spoils,
        and gives the page's text once it says it has failed."""
        folder = self.copy_of(support.OPTIONS.page)
        change(folder)
        self.driver.get(self.serve(folder).address)
        wait_until(lambda: self.run_state() == 'failed', 30, 0.05)
        self.assertEqual(self.run_state(), 'failed')
        self.assertFalse(self.driver.find_element(By.ID, 'picture').is_displayed())
        for button in self.driver.find_elements(By.CSS_SELECTOR, 'button[data-key]'):
            self.assertFalse(button.is_enabled())
        # The console has the failure too; that is all it has.
        problems = [entry['message'] for entry in self.driver.get_log('browser')
                    if entry['level'] in ('SEVERE', 'WARNING')]
        self.assertTrue(problems)
        return self.driver.find_element(By.ID, 'text').text, problems

    def test_a_program_that_cannot_be_loaded_is_said_on_the_page(self):
        text, problems = self.failed_page(lambda folder: os.remove(os.path.join(folder, 'ringsweep.js')))
        self.assertEqual(text, 'The animation could not start: its program, ringsweep.js, '
                               'could not be loaded.')
        self.assertTrue(all('ringsweep.js' in problem for problem in problems), problems)

    def test_a_program_that_does_not_compile_is_said_on_the_page(self):
        def spoil(folder):
            path = os.path.join(folder, 'ringsweep.js')
            with open(path) as file:
                script = file.read()
            # The WebAssembly module's magic number, in base64, made wrong.
            inlined = 'data:application/octet-stream;base64,AGFzbQ'
            self.assertIn(inlined, script)
            with open(path, 'w') as file:
                file.write(script.replace(inlined, inlined[:-2] + 'AA'))
        text, _ = self.failed_page(spoil)
        self.assertTrue(text.startswith('The animation could not start: its WebAssembly program '
                                        'failed (CompileError: '), text)

    def test_the_canvas_has_a_text_alternative_and_the_end_is_announced(self):
        self.wait_for_drawing_to_begin()
        canvas = self.driver.find_element(By.ID, 'picture')
        self.assertEqual(canvas.get_attribute('role'), 'img')
        self.assertIn('ring', canvas.get_attribute('aria-label'))
        text = self.driver.find_element(By.ID, 'text')
        self.assertEqual(text.get_attribute('aria-live'), 'polite')
        # The live region stays in the page while the picture shows, so that
        # the ending message is read out when it appears.
        self.assertEqual(self.driver.execute_script(
            "return getComputedStyle(document.getElementById('text')).display"), 'block')
        # Tab reaches the buttons, and the focused one shows a ring.
        self.press(Keys.TAB)
        focused = self.driver.switch_to.active_element
        self.assertEqual(focused.tag_name, 'button')
        self.assertEqual(focused.value_of_css_property('outline-style'), 'solid')
        self.assertGreaterEqual(float(focused.value_of_css_property('outline-width')[:-2]), 2)

    def test_every_replay_picture_is_one_of_the_drawn_pages_in_turn(self):
        self.wait_for_replay()
        for _ in range(40):
            picture = self.canvas()
            self.assertIn(picture, self.pages, 'a picture that no page of the drawing is')
        self.assert_pages_in_turn(self.watch(3))

    def test_left_and_right_change_the_page_rate(self):
        self.wait_for_replay()
        usual = statistics.median(self.page_intervals(1.5, at_least=10))
        # Each of a burst of four Lefts reaches a pace step of its own.
        slower = lambda: statistics.median(self.page_intervals(1.0)) >= 4 * usual
        self.press_until(lambda: self.press(Keys.ARROW_LEFT * 4), slower,
                         'Left never slowed the pictures (usual %.0f ms)' % usual)
        faster = lambda: statistics.median(self.page_intervals(1.0)) <= 2 * usual
        self.press_until(lambda: self.press(Keys.ARROW_RIGHT * 4), faster,
                         'Right never sped the pictures up again')

    def test_escape_pressed_until_it_is_taken_ends_the_run(self):
        self.wait_for_replay()
        self.press_until_ended(lambda: self.press(Keys.ESCAPE))

    def test_enter_during_the_drawing_starts_the_replay_at_once(self):
        self.wait_for_every_page_to_differ()
        self.press(Keys.ENTER)  # every poll while drawing is a frame step's
        self.assert_replay_of_a_part(self.replay_of_a_part())
        # Looked at every refresh, a replay shows each of its pages; long after
        # a whole drawing would have ended it still shows the same ones: the
        # drawing stopped when Enter was taken.
        cycle = {picture for _, picture in self.watch(1.5)}
        self.assertGreater(len(cycle), 1)
        time.sleep(15)
        self.assertEqual({picture for _, picture in self.watch(1.5)}, cycle)
        self.press_until_ended(lambda: self.press(Keys.ENTER))

    def test_touch_buttons_press_their_keys(self):
        self.wait_for_every_page_to_differ()
        self.driver.find_element(By.CSS_SELECTOR, 'button[data-key="13"]').click()
        self.assert_replay_of_a_part(self.replay_of_a_part())
        escape = self.driver.find_element(By.CSS_SELECTOR, 'button[data-key="27"]')
        self.press_until_ended(escape.click)

    # Keys and buttons pressed one at a time, as a person presses them: each
    # press acts, at every pace and wherever in the replay's pass it lands.

    def start_the_replay(self):
        self.wait_for_every_page_to_differ()
        self.press(Keys.ENTER)
        self.wait_for_the_replay_to_cycle()

    def wait_for_the_end(self, seconds):
        wait_until(self.ended, seconds, 0.02)
        return self.ended()

    def shortest_and_typical_interval(self, at_least=4):
        # Load only lengthens a pass, never shortens it below its pause: the
        # shortest interval is the truest upper bound of the pause. A change
        # seen a refresh late shortens one interval and lengthens the next,
        # so the median is the truer lower bound.
        intervals = self.page_intervals(1.5, at_least)
        return min(intervals), statistics.median(intervals)

    def wait_for_the_replay_to_cycle(self):
        """Waits until the pictures seen at every refresh come round again:
        seven changes or more among six pictures or fewer. While drawing,
        every change is a picture not seen before."""
        def came_round():
            pictures = [picture for _, picture in self.watch(1)]
            return len(pictures) >= 7 and len(set(pictures)) <= 6
        if not wait_until(came_round, 30, 0):
            self.fail('the pictures never came round again')

    def replay_of_a_part(self):
        """The pictures of the replay that a drawing cut short shows."""
        self.wait_for_the_replay_to_cycle()
        return {self.canvas() for _ in range(20)}

    def test_one_escape_in_the_replay_ends_it_in_every_run(self):
        for run in range(4):
            if run:
                self.driver.get(self.address)
            self.start_the_replay()
            time.sleep(run * 0.029)
            self.press(Keys.ESCAPE)
            self.assertTrue(self.wait_for_the_end(5), 'run %d: one Escape did not end it' % run)

    def test_four_single_left_presses_double_the_pause_four_times(self):
        self.start_the_replay()
        for _ in range(4):
            self.press(Keys.ARROW_LEFT)
            time.sleep(0.5)
        # 23 steps of a millisecond doubled four times is 368; three
        # doublings would give 184, five 736.
        shortest, typical = self.shortest_and_typical_interval()
        self.assertGreaterEqual(typical, 300, 'fewer than four doublings')
        self.assertLess(shortest, 700, 'more than four doublings')
        self.press(Keys.ESCAPE)
        self.assertTrue(self.wait_for_the_end(5))

    def test_one_escape_in_a_long_pause_ends_the_run_at_once(self):
        self.start_the_replay()
        self.press(Keys.ARROW_LEFT * 8)  # 46, 92, ..., 2944, then 5888 steps
        # The change of picture that ends a gap of more than 2.5 s (the
        # 2944-step pause) starts the longest pause.
        # A change came after the look before the one that saw it began.
        last, picture, deadline = time.monotonic(), self.canvas(), time.monotonic() + 40
        looked = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            before = looked
            looked = time.monotonic()
            now = self.canvas()
            if now != picture:
                if time.monotonic() - last > 2.5:
                    began = before
                    break
                last, picture = time.monotonic(), now
        else:
            self.fail('the pause never grew past 2944 steps')
        time.sleep(1.5)
        self.press(Keys.ESCAPE)
        self.assertTrue(self.wait_for_the_end(5), 'Escape in the pause did not end the run')
        # The pause would have lasted 5.888 s from when it began at the
        # earliest; ending later than that is waiting, however busy the
        # machine.
        self.assertLess(time.monotonic() - began, 5.8, 'the run waited for the pause')

    def test_a_held_arrow_acts_once_while_its_repeats_wait(self):
        self.start_the_replay()
        # A press of Left and twenty automatic repeats of it, all within one
        # pass: the repeats are dropped while the press waits for its look.
        self.driver.execute_script(
            "const send = repeat => document.body.dispatchEvent(new KeyboardEvent("
            "  'keydown', {key: 'ArrowLeft', repeat: repeat, bubbles: true}));"
            "send(false); for (let i = 0; i < 20; ++i) send(true);")
        time.sleep(0.5)
        shortest, typical = self.shortest_and_typical_interval()
        self.assertGreaterEqual(typical, 40, 'the press did not act')
        self.assertLess(shortest, 92, 'the repeats of the held key acted too')
        self.press(Keys.ESCAPE)
        self.assertTrue(self.wait_for_the_end(5))

    def tap(self, key_number):
        """One tap of a touch button, as a finger gives it."""
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        from selenium.webdriver.common.actions import interaction
        button = self.driver.find_element(By.CSS_SELECTOR, 'button[data-key="%d"]' % key_number)
        finger = PointerInput(interaction.POINTER_TOUCH, 'finger')
        actions = ActionBuilder(self.driver, mouse=finger)
        actions.pointer_action.move_to(button).pointer_down().pause(0.05).pointer_up()
        actions.perform()

    def click(self, key_number):
        self.driver.find_element(By.CSS_SELECTOR, 'button[data-key="%d"]' % key_number).click()

    def test_one_click_or_tap_of_each_touch_button_acts_once(self):
        for press in (self.click, self.tap):
            if press == self.tap:
                self.driver.get(self.address)
            self.wait_for_every_page_to_differ()
            press(13)  # Enter: to the replay
            self.assert_replay_of_a_part(self.replay_of_a_part())
            for _ in range(3):
                press(331)  # slower: 46, 92, 184
                time.sleep(0.5)
            shortest, typical = self.shortest_and_typical_interval()
            self.assertGreaterEqual(typical, 150, '%s: Left acted fewer than three times' %
                                    press.__name__)
            self.assertLess(shortest, 360, '%s: Left acted more than three times' %
                            press.__name__)
            press(333)  # faster: back to 92
            time.sleep(0.5)
            shortest, typical = self.shortest_and_typical_interval()
            self.assertGreaterEqual(typical, 80, '%s: Right acted more than once' % press.__name__)
            self.assertLess(shortest, 180, '%s: Right did not act' % press.__name__)
            press(27)  # Esc
            self.assertTrue(self.wait_for_the_end(5), '%s: one Esc did not end the run' %
                            press.__name__)

    def test_ctrl_c_and_a_storm_of_other_keys_neither_end_nor_stall_the_run(self):
        self.wait_for_drawing_to_begin()
        # While drawing, only Enter acts: the arrows too are dropped.
        storm = ('abcXYZ 019/-+' + Keys.ARROW_UP + Keys.ARROW_DOWN + Keys.PAGE_DOWN +
                 Keys.ARROW_LEFT + Keys.ARROW_RIGHT +
                 Keys.HOME + Keys.END + Keys.DELETE + Keys.BACKSPACE + Keys.F1 + Keys.TAB +
                 Keys.CONTROL + 'c' + Keys.NULL + Keys.CONTROL + 'c' + Keys.NULL)
        # Notes, once every handler has seen it, whether the page kept each
        # key press from the browser's own default action.
        self.driver.execute_script(
            "window.keyDefaults = [];"
            "window.addEventListener('keydown', e => setTimeout(() =>"
            "  keyDefaults.push([e.key, e.ctrlKey, e.defaultPrevented])));")
        for _ in range(20):
            self.press(storm)
        self.assertFalse(self.ended())
        time.sleep(0.2)
        defaults = {(key, ctrl): prevented for key, ctrl, prevented in
                    self.driver.execute_script('return window.keyDefaults')}
        for key in ('ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'PageDown', 'Home', 'End',
                    ' ', 'a', '/'):
            self.assertIs(defaults[(key, False)], True, key)
        # Ctrl+C is the browser's (copy); the run never sees it.
        self.assertIs(defaults[('c', True)], False)
        # The drawing goes on to its end and the replay follows.
        self.wait_for_replay()
        for _ in range(10):
            self.press(Keys.CONTROL + 'c' + Keys.NULL)
        time.sleep(0.5)
        self.assertFalse(self.ended())
        changes = self.watch(1)
        self.assertGreater(len(changes), 3, 'the replay stalled')
        self.assert_replay_pictures(changes)

    def test_the_picture_refits_a_resized_viewport_crisply(self):
        self.wait_for_drawing_to_begin()
        canvas = self.driver.find_element(By.ID, 'picture')
        self.assertEqual(canvas.value_of_css_property('image-rendering'), 'pixelated')
        for width, height in ((1024, 800), (500, 900), (1300, 420), (800, 600)):
            self.driver.set_window_size(width, height)
            self.eventually(self.picture_fits)
        self.assertEqual(self.driver.execute_script(
            'return getComputedStyle(document.body).backgroundColor'), 'rgb(0, 0, 0)')

    def test_the_fullscreen_button_turns_fullscreen_on_and_off(self):
        self.wait_for_drawing_to_begin()
        self.driver.find_element(By.ID, 'fullscreen').click()
        self.wait_for_fullscreen(True)
        # How large a headless browser makes a fullscreen page is its own
        # business; the page must be the fullscreen element and fit itself.
        self.assertTrue(self.driver.execute_script(
            'return document.fullscreenElement === document.documentElement'))
        self.picture_fits()
        self.assertTrue(self.driver.find_element(By.ID, 'fullscreen').is_displayed())
        self.driver.find_element(By.ID, 'fullscreen').click()
        self.wait_for_fullscreen(False)
        self.picture_fits()
        self.assertFalse(self.ended())

    def test_a_hidden_tab_waits_and_carries_on(self):
        self.wait_for_replay()
        self.driver.execute_script(
            "window.hiddenSeen = false;"
            "document.addEventListener('visibilitychange', () => {"
            "  if (document.hidden) window.hiddenSeen = true; });")
        page = self.driver.current_window_handle
        self.driver.switch_to.new_window('tab')
        time.sleep(3)
        self.driver.close()
        self.driver.switch_to.window(page)
        self.assertTrue(self.driver.execute_script('return window.hiddenSeen'),
                        'the tab was never hidden')
        changes = self.watch(1.5)
        self.assertGreater(len(changes), 3, 'the replay did not go on')
        self.assert_replay_pictures(changes)


if __name__ == '__main__':
    support.main(illegal_call_page='the folder of a page whose run ends in an illegal function call')
