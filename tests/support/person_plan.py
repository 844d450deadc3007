#!/usr/bin/env python3
"""Turns a headless recording of the bot playing as a person into that person's moves in real
time, for a window (xdotool) or a page (puppeteer) to play back.

Usage: person_plan.py RECORDING WIDTH HEIGHT

Writes one move a line, from the run's first press (the press after the title's tap) to the last
tap of the boss phase, in pixels of a WIDTH x HEIGHT view with the origin at the top left:
  wait SECONDS      time passes
  down X Y          the finger goes down (or the mouse button is pressed)
  move X Y          it moves, held
  up                it lifts
  tap X Y           down and up at once: a press and release inside one frame
  goal              the run has reached the goal (the first pause of more than a second with
                    the finger up): what follows is the boss fight; a player that keeps its own
                    time may wait here until the fight begins
The finger's path is sampled every tenth of a second at most, as a drag; taps keep their
lengths, so the shortest stay shorter than a frame.
"""
import sys


def frames(path):
    screen = None
    for line in open(path):
        part = line.split()
        if part and part[0] == "screen":
            screen = (int(part[1]), int(part[2]))
        if part and part[0] == "f":
            yield screen, float.fromhex(part[1]), int(part[3]) != 0, int(part[4]) != 0, float.fromhex(part[5]), float.fromhex(part[6])


def main():
    rec, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    fs = list(frames(rec))
    # Presses: a frame down after one up, or a new press while down.
    presses = [i for i, f in enumerate(fs) if f[2] and (i == 0 or not fs[i - 1][2] or f[3])]
    if len(presses) < 3:
        sys.exit(f"{rec}: no run after the terms and the title")
    start, last = presses[2], presses[-1]
    out = []
    pending = 0.0

    finger = False  # down in the plan

    def emit(move):
        nonlocal pending, finger
        if move == "up" and not finger:
            return  # lifted already (a tap is down and up at once)
        if pending >= 0.001:
            out.append(f"wait {pending:.3f}")
        pending = 0.0
        out.append(move)
        if move == "up" or move.startswith("tap "):
            finger = False
        elif move.startswith("down "):
            finger = True

    def at(f):
        (sw, sh), x, y = f[0], f[4], f[5]
        return round(x * width / sw), round(height - y * height / sh)

    i, since_move, last_xy = start, 0.0, None
    end = min(len(fs), last + 30)
    while i < end:
        f = fs[i]
        pressed = f[2] and (not fs[i - 1][2] or f[3])
        if pressed:
            n = 1
            while i + n < end and fs[i + n][2] and not fs[i + n][3]:
                n += 1
            if f[3] and fs[i - 1][2]:
                emit("up")
            if n == 1 and i != start:
                emit("tap %d %d" % at(f))  # released before the next frame
                pending += f[1]
                i += 1
                continue
            emit("down %d %d" % at(f))
            last_xy, since_move = at(f), 0.0
        elif f[2]:
            since_move += f[1]
            if since_move >= 0.1 and at(f) != last_xy:
                emit("move %d %d" % at(f))
                last_xy, since_move = at(f), 0.0
        elif fs[i - 1][2]:
            emit("up")
        pending += f[1]
        i += 1
    emit("up")
    # The goal: the first "up" followed by a wait of more than a second.
    for k in range(len(out) - 1):
        if out[k] == "up" and out[k + 1].startswith("wait ") and float(out[k + 1].split()[1]) > 1.0:
            out.insert(k + 1, "goal")
            break
    print("\n".join(out))


if __name__ == "__main__":
    main()
