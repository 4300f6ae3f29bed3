#!/usr/bin/env python3
"""Plans the scripted player of the boss-arena scenario test: tests/scenarios/BossArenaPlay.json.

The player only uses what a person has: the joystick, the dash button and the fire button. It
walks into the boss room, takes a spot in the gap of the boss's fan of volleys, turns to the boss
with short taps of the stick and fires whenever the shield is back. When both eyes lock it steps
aside (the locked lines stay where the player was), and when the oldest bomb bug starts to blow
up next to it, it dashes away from the bug and walks back.

The game is deterministic, so the plan is made by playing: run the headless game with the actions
so far, replay this policy over the trace, and keep the first action it takes that the plan does
not have yet; repeat until the policy adds nothing. Re-run it after changing the boss's tuning,
the arena or the player's movement (about a minute), from the repository root:

    python3 tools/bossrun/plan_boss_run.py
"""
import json
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
GAME = os.path.join(ROOT, "build", "schildwacht")
SCENE = os.path.join(ROOT, "assets", "scenes", "boss-arena.json")
OUT = os.path.join(ROOT, "tests", "scenarios", "BossArenaPlay.json")

DT = 1 / 60
BOSS = "BossRoom/Enemies/Boss"
HOME = (6.0, -2.0)  # in the fan's gap, clear of the pillars
SECONDS = 150
WATCH = ["Player.position", "Player.rotation", "Player:BulletManager.hasShield",
         "Player:Player_Movement.HasPlayerControl", "Player:Player_Movement.dash",
         BOSS + ":BossLives.totalLives", BOSS + ":BossEnemy.isActive", BOSS + ":BossEnemy.isLocking",
         BOSS + ".position", ":EnemyAiMovement.isExploding", ":EnemyAiMovement.position",
         "Player:LivesManager.currentLives"]


def play(actions, workdir):
    script = os.path.join(workdir, "script.json")
    trace = os.path.join(workdir, "trace.jsonl")
    with open(script, "w") as f:
        json.dump({"actions": actions, "watch": WATCH, "every": DT}, f)
    subprocess.run([GAME, "--headless", "--scene-file", SCENE, "--seconds", str(SECONDS), "--script", script,
                    "--trace", trace], check=True, stdout=subprocess.DEVNULL)
    with open(trace) as f:
        return [(o["t"], o["watch"]) for o in map(json.loads, f) if "watch" in o]


def rounded(x):
    return round(x, 4)


def stick(d):
    """A full deflection towards d, never exactly on an axis (the facing ignores those)."""
    n = math.hypot(*d)
    x, y = d[0] / n, d[1] / n
    x = math.copysign(max(abs(x), 0.02), x)
    y = math.copysign(max(abs(y), 0.02), y)
    return [rounded(x), rounded(y)]


def policy(frames):
    acts = [{"at": 0.1, "joystick": [1, 0.02]}]
    busy = 0.0
    walking = False
    last_lock = last_blast = pending_lock = False
    side = 1
    for t, w in frames:
        t = round(t, 5)
        if t < 0.2:
            continue
        if w[BOSS + ":BossLives.totalLives"] is None:
            break  # the boss is gone
        if not w["Player:Player_Movement.HasPlayerControl"]:
            walking = False
            last_lock = bool(w[BOSS + ":BossEnemy.isLocking"])
            continue
        p, b = w["Player.position"], w[BOSS + ".position"]
        lock, blast = bool(w[BOSS + ":BossEnemy.isLocking"]), bool(w[":EnemyAiMovement.isExploding"])
        if lock and not last_lock:
            pending_lock = True
        if not lock:
            pending_lock = False
        blast_starts = blast and not last_blast
        last_lock, last_blast = lock, blast

        if blast_starts and w["Player:Player_Movement.dash"]:
            bug = w[":EnemyAiMovement.position"]
            away = (p[0] - bug[0], p[1] - bug[1])
            if math.hypot(*away) < 1e-3:
                away = (p[0] - b[0], p[1] - b[1])
            acts += [{"at": t, "joystick": stick(away)}, {"at": rounded(t + 2 * DT), "click": "PlayerUI/DashButton"},
                     {"at": rounded(t + 0.3), "joystick": [0, 0]}]
            busy, walking = t + 0.8, False
            continue
        if pending_lock and t >= busy:
            pending_lock = False
            to_boss = (b[0] - p[0], b[1] - p[1])
            step = (-to_boss[1] * side, to_boss[0] * side)
            if (HOME[0] - p[0]) * step[0] + (HOME[1] - p[1]) * step[1] < 0:
                step = (-step[0], -step[1])  # the side that leads back home
            acts += [{"at": t, "joystick": stick(step)}, {"at": rounded(t + 0.2), "joystick": [0, 0]}]
            busy, walking, side = t + 0.3, False, -side
            continue
        if t < busy:
            continue
        from_home = math.hypot(HOME[0] - p[0], HOME[1] - p[1])
        if walking:
            if from_home < 0.3:
                acts.append({"at": t, "joystick": [0, 0]})
                walking, busy = False, t + 0.1
            continue
        if from_home > 0.6 and not lock:
            acts.append({"at": t, "joystick": stick((HOME[0] - p[0], HOME[1] - p[1]))})
            walking = True
            continue
        facing = math.radians(w["Player.rotation"] + 90)
        to_boss = (b[0] - p[0], b[1] - p[1])
        n = math.hypot(*to_boss)
        cos = (math.cos(facing) * to_boss[0] + math.sin(facing) * to_boss[1]) / n
        if math.degrees(math.acos(max(-1.0, min(1.0, cos)))) > 2.5:
            acts += [{"at": t, "joystick": stick(to_boss)}, {"at": rounded(t + 3 * DT), "joystick": [0, 0]}]
            busy = t + 0.12
            continue
        if w["Player:BulletManager.hasShield"] and w[BOSS + ":BossEnemy.isActive"]:
            acts.append({"at": t, "click": "PlayerUI/FireButton"})
            busy = t + 0.1
    return acts


def key(action):
    return json.dumps(action, sort_keys=True)


def main():
    if not os.path.exists(GAME):
        sys.exit("build the game first: ./dev build")
    plan = policy([])
    with tempfile.TemporaryDirectory() as workdir:
        for _ in range(1000):
            want = policy(play(plan, workdir))
            k = 0
            while k < len(plan) and k < len(want) and key(plan[k]) == key(want[k]):
                k += 1
            if k == len(plan) == len(want):
                break
            if k == len(want):
                plan = want
                continue
            # The new decision and the releases and clicks it schedules with it.
            t0 = want[k]["at"]
            plan = want[:k + 1]
            for a in want[k + 1:]:
                if a["at"] > t0 + 0.31 or not ("click" in a or a.get("joystick") == [0, 0]):
                    break
                plan.append(a)
        else:
            sys.exit("the plan did not settle")
        frames = play(plan, workdir)
    gone = next((t for t, w in frames if w[BOSS + ":BossLives.totalLives"] is None), None)
    lowest = min(w["Player:LivesManager.currentLives"] for _, w in frames if gone is None or _ <= gone)
    if gone is None:
        sys.exit("the scripted player did not win")
    with open(OUT, "w") as f:
        f.write('{"actions": [\n' + ",\n".join("  " + json.dumps(a) for a in plan) + "\n]}\n")
    print(f"{len(plan)} actions; the boss is gone at {gone:.2f} s; the player's health never below {lowest:.1f}")


if __name__ == "__main__":
    main()
