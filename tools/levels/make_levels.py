#!/usr/bin/env python3
"""Writes the five authored levels, assets/scenes/level1.json .. level5.json.

The levels are laid out here, in world units, as rooms and corridors (floor rectangles with
walls around them and openings where they join); everything the game needs around them (the
cameras, the room manager, the player, the flow objects) is added the same way in every level.
Run it from the repository root after changing a layout, then run ./dev check:

    python3 tools/levels/make_levels.py

Flow and boss pieces that come from templates are used when their template files exist.
"""
import json
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")


def have_template(name):
    return os.path.exists(os.path.join(ASSETS, "templates", name + ".json"))


def have_component(name):
    for sub in ("player", "flow", "services", "boss", "rooms", "enemies", "level"):
        if os.path.exists(os.path.join(ROOT, "src", "game", sub, name + ".h")):
            return True
    return False


WALL_THICKNESS = 1.0
# Each level its own floor (sprites/floor_*.json: a cell pattern baked once per piece).
FLOORS = {1: "floor_tiles", 2: "floor_plates", 3: "floor_grating", 4: "floor_slabs", 5: "floor_checker"}
ASPECT = 16 / 9  # the narrowest screen the full-view cameras must fit (1280x720)

# Difficulty values: simple forgives a first-time player, nightmare is won by avoiding damage.
def spawn_times(normal):
    return {"spawnTime": normal, "simpleSpawnTime": round(normal * 1.6, 2), "normalSpawnTime": normal,
            "nighmareSpawnTime": round(normal * 0.75, 2)}


def num(v):
    v = round(float(v), 3)
    return int(v) if v == int(v) else v


def vec(x, y):
    return [num(x), num(y)]


class Level:
    def __init__(self, index, title, tagline, floor_tint, wall_tint, bounds):
        self.index = index
        self.title = title
        self.tagline = tagline
        self.floor_tint = floor_tint
        self.wall_tint = wall_tint
        self.bounds = bounds  # (x0, y0, x1, y1) of everything, walls included
        self.objects = []
        self.walk = []
        self.rooms = {}  # index -> dict(door=..., open_trigger=..., enemies=[...], full=..., door_cam=...)
        self.hints = []
        self.zones = []
        self.counter = 0

    # --- building blocks -------------------------------------------------------------------
    def floor(self, name, x0, y0, x1, y1, tint=None, order=0):
        return {"name": name, "position": vec((x0 + x1) / 2, (y0 + y1) / 2), "depth": 5,
                "components": {"SpriteRenderer": {"shape": "floor_plain" if tint else FLOORS[self.index],
                                                  "size": vec(x1 - x0, y1 - y0),
                                                  "color": tint or self.floor_tint, "sortingOrder": order}}}

    def wall(self, name, cx, cy, w, h):
        return {"name": name, "layer": 6, "position": vec(cx, cy),
                "components": {"BoxCollider": {"size": vec(w, h)},
                               "SpriteRenderer": {"shape": "wall_block", "size": vec(w, h), "color": self.wall_tint,
                                                  "sortingOrder": 2}}}

    def walls_around(self, x0, y0, x1, y1, openings, sides="NSEW"):
        """Walls outside the rectangle, with gaps: openings are (side, centre, width)."""
        t = WALL_THICKNESS
        out = []

        def strip(side, lo, hi, fixed):
            gaps = sorted((c - w / 2, c + w / 2) for s, c, w in openings if s == side)
            pieces, cur = [], lo
            for a, b in gaps:
                if a > cur:
                    pieces.append((cur, a))
                cur = max(cur, b)
            if cur < hi:
                pieces.append((cur, hi))
            for i, (a, b) in enumerate(pieces):
                if b - a < 1e-6:
                    continue
                name = "%s%d" % (side, i + 1)
                if side in "NS":
                    out.append(self.wall(name, (a + b) / 2, fixed, b - a, t))
                else:
                    out.append(self.wall(name, fixed, (a + b) / 2, t, b - a))

        if "N" in sides:
            strip("N", x0 - t, x1 + t, y1 + t / 2)
        if "S" in sides:
            strip("S", x0 - t, x1 + t, y0 - t / 2)
        if "W" in sides:
            strip("W", y0, y1, x0 - t / 2)
        if "E" in sides:
            strip("E", y0, y1, x1 + t / 2)
        return out

    def area(self, name, x0, y0, x1, y1, openings=(), blocks=(), tint=None, sides="NSEW", extra=()):
        """A floor rectangle with walls and inner blocks (pillars, cover): blocks are (cx, cy, w, h)."""
        self.walk.append([[num(x0), num(y0)], [num(x1), num(y1)]])
        children = [self.floor("Floor", x0, y0, x1, y1, tint)]
        walls = self.walls_around(x0, y0, x1, y1, list(openings), sides)
        for i, (cx, cy, w, h) in enumerate(blocks):
            walls.append(self.wall("Block%d" % (i + 1), cx, cy, w, h))
        children.append({"name": "Walls", "children": walls})
        children.extend(extra)
        obj = {"name": name, "children": children}
        self.objects.append(obj)
        return obj

    def corridor(self, name, x0, y0, x1, y1, horizontal, tint=None, extra=()):
        sides = "NS" if horizontal else "EW"
        return self.area(name, x0, y0, x1, y1, sides=sides, tint=tint, extra=extra)

    # A door in a gap. Doors slide along their wall into it; their hiding place is beside the gap.
    def door(self, room, name, side, x, y, width):
        if side in "EW":
            size, hide = vec(WALL_THICKNESS, width), vec(x, y + width + 0.3)
        else:
            size, hide = vec(width, WALL_THICKNESS), vec(x + width + 0.3, y)
        door = {"name": name, "layer": 6, "position": vec(x, y),
                "components": {"BoxCollider": {"size": size},
                               "SpriteRenderer": {"shape": "door", "size": size, "sortingOrder": 1},
                               "DoorOpening": {"HidePos": "%s/%sHide" % (room, name), "OpenTime": 3},
                               "CombatDoor": {"doorOpeningScript": "%s/%s" % (room, name)}}}
        return [door, {"name": name + "Hide", "position": hide}]

    def trigger(self, name, x, y, w, h, door, room_index, is_open, active=True):
        o = {"name": name, "position": vec(x, y),
             "components": {"BoxCollider": {"size": vec(w, h), "isTrigger": True},
                            "DoorTrigger": {"isOpen": is_open, "combatDoor": door,
                                            "combatRaumManager": "RoomManager", "RaumIndex": room_index}}}
        if not active:
            o["active"] = False
        return o

    def arrow(self, name, x, y, angle, size=1.2):
        """A floor arrow along the route (angle in degrees, 0 = east)."""
        return {"name": name, "position": vec(x, y), "rotation": num(angle), "depth": 4,
                "components": {"SpriteRenderer": {"shape": "floor_arrow", "size": vec(size, size),
                                                  "sortingOrder": 1}}}

    def lane(self, name, x0, y0, x1, y1):
        """A lighter strip of floor leading the eye to a door."""
        return {"name": name, "position": vec((x0 + x1) / 2, (y0 + y1) / 2), "depth": 4.5,
                "components": {"SpriteRenderer": {"shape": "floor_plain", "size": vec(x1 - x0, y1 - y0),
                                                  "color": "#ffffff12", "sortingOrder": 1}}}

    # --- enemies ----------------------------------------------------------------------------
    def turret(self, name, x, y, cooldown=1.6, rotate=0, inactive=1.5, angle=0, speed=None):
        o = {"name": name, "template": "Turret", "position": vec(x, y),
             "components": {"Static_Turret_Enemy": {"shootCooldown": cooldown, "inactiveTime": inactive}}}
        if angle:
            o["rotation"] = num(angle)
        if speed is not None:
            o["components"]["Static_Turret_Enemy"]["bulletSpeed"] = speed
        if rotate:
            o["components"]["Turret_Rotator"] = {"speedRotate": rotate}
        return o

    def nest(self, name, x, y, normal_time=4.0, inactive=2.0, tutorial=False):
        fields = {"bombEnemyPrefab": "BombBug", "isTutorialLevel": tutorial, "inactiveTime": inactive,
                  "Player": "Player"}
        fields.update(spawn_times(normal_time))
        return {"name": name, "position": vec(x, y),
                "components": {"SpriteRenderer": {"shape": "nest", "size": [1.8, 1.8], "sortingOrder": 3},
                               "Bombspawner": fields}}

    def sniper(self, room, name, points, start=1, distance=5.0, verfolg=1.6, lock=0.5):
        wps = {"name": name + "Route", "children": [
            {"name": "WP%d" % (i + 1), "position": vec(x, y)} for i, (x, y) in enumerate(points)]}
        s = {"name": name, "template": "Sniper", "position": vec(*points[0]),
             "components": {"SniperEnemy": {
                 "wayPoints": ["%s/Enemies/%sRoute/WP%d" % (room, name, i + 1) for i in range(len(points))],
                 "currentWayPointIndex": start, "snipingDistance": distance, "verfolgTime": verfolg,
                 "lockTime": lock}}}
        return [wps, s]

    def pickup(self, name, x, y):
        return {"name": name, "template": "HealthPickup", "position": vec(x, y)}

    # --- combat rooms -----------------------------------------------------------------------
    def combat_room(self, index, x0, y0, x1, y1, openings, blocks, entry_door, entry_trigger, exit_door,
                    open_trigger, enemies, approach=None, own_door=None, tint=None, extra=()):
        """entry_door: path of the door the entry trigger shuts (the previous room's exit or
        own_door); own_door: (side, x, y, width) of a door this room brings for its entrance;
        exit_door: (side, x, y, width); entry_trigger / open_trigger / approach: (x, y, w, h)."""
        room = "Room%d" % index
        children = []
        if own_door:
            side, dx, dy, dw = own_door
            children += self.door(room, "Door", side, dx, dy, dw)
            entry_door = room + "/Door"
            if approach:
                children.append(self.trigger("ApproachTrigger", *approach, entry_door, index, True))
        children.append(self.trigger("EntryTrigger", *entry_trigger, entry_door, index, False))
        side, ex, ey, ew = exit_door
        children += self.door(room, "ExitDoor", side, ex, ey, ew)
        children.append(self.trigger("ExitOpenTrigger", *open_trigger, room + "/ExitDoor", index, True,
                                     active=False))
        children.append({"name": "Enemies", "active": False, "children": enemies})
        children.extend(extra)
        self.area(room, x0, y0, x1, y1, openings, blocks, tint, extra=children)
        w, h = x1 - x0 + 2, y1 - y0 + 2
        self.rooms[index] = {"full": ((x0 + x1) / 2, (y0 + y1) / 2, max(h / 2, w / 2 / ASPECT) + 0.4),
                             "door_cam": (ex, ey), "door": room + "/ExitDoor",
                             "open_trigger": room + "/ExitOpenTrigger", "enemies": [room + "/Enemies"]}

    # --- teaching -------------------------------------------------------------------------
    def hint(self, name, x, y, w, h, text):
        """A hint shown while the player stands in the rectangle. TEXT is one text, or a dict
        of "touch", "keyboard" and "gamepad" texts that follow the device the player uses."""
        label = {"RectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, 0]},
                 "Text": {"text": text["touch"] if isinstance(text, dict) else text, "fontSize": 40,
                          "color": "#e8f1ff", "alignment": "MiddleCenter"}}
        if isinstance(text, dict):
            label["InputHint"] = dict(text)
        self.hints.append({"name": name, "active": False, "components": {
            "RectTransform": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                              "anchoredPosition": [0, -200], "sizeDelta": [1560, 150]},
            "Panel": {"color": "#05070cc8", "raycastTarget": False}}, "children": [
            {"name": "Text", "components": label}]})
        self.zones.append({"name": name + "Zone", "position": vec(x, y), "components": {
            "HintZone": {"player": "Player", "size": vec(w, h), "hint": "Hints/" + name}}})

    # --- the whole scene ------------------------------------------------------------------
    def scene(self, player_start, exit_at, exit_angle=0, first_level=False, unlock=None, boss=None):
        objs = []
        bx0, by0, bx1, by1 = self.bounds
        objs.append({"name": "Main Camera", "components": {
            "Camera": {"orthographicSize": 7, "backgroundColor": "#0b0c10"}, "CameraDirector": {"blendTime": 0.8}}})
        objs.append({"name": "MainCam", "position": vec(*player_start), "components": {
            "VirtualCamera": {"Priority": 1, "Follow": "Player", "size": 7},
            "CameraConfiner": {"boundsMin": vec(bx0, by0), "boundsMax": vec(bx1, by1)}}})
        cams = {"mainCam": "MainCam"}
        for k in (1, 2, 3):
            r = self.rooms.get(k)
            cams["Tür%dCam" % k] = None
            cams["Full%dCam" % k] = None
            if not r:
                continue
            fx, fy, fs = r["full"]
            objs.append({"name": "Full%dCam" % k, "position": vec(fx, fy),
                         "components": {"VirtualCamera": {"Priority": 0, "size": num(fs)}}})
            dx, dy = r["door_cam"]
            objs.append({"name": "Tür%dCam" % k, "position": vec(dx, dy),
                         "components": {"VirtualCamera": {"Priority": 0, "size": 4.5}}})
            cams["Tür%dCam" % k] = "Tür%dCam" % k
            cams["Full%dCam" % k] = "Full%dCam" % k
        objs.append({"name": "CameraSwitcher", "components": {"CinemachieneSwitcher": cams}})
        objs.append({"name": "AudioManager", "template": "AudioManager"})
        objs.append({"name": "PickupSpawner", "template": "PickupSpawner"})
        objs.append({"name": "Backdrop", "position": vec((bx0 + bx1) / 2, (by0 + by1) / 2), "depth": 6,
                     "components": {"SpriteRenderer": {"shape": "floor_plain", "size": vec(bx1 - bx0 + 40, by1 - by0 + 40),
                                                       "color": "#07080b", "sortingOrder": -1}}})
        objs.extend(self.objects)

        # The exit: marked on the floor, and the level's end when the flow's exit exists.
        ex, ey = exit_at
        exit_children = [{"name": "Marker", "rotation": num(exit_angle), "depth": 4, "components": {
            "SpriteRenderer": {"shape": "exit_marker", "size": [2.6, 2.6], "sortingOrder": 1}}}]
        if have_template("LevelExit"):
            exit_children.append({"name": "LevelExit", "template": "LevelExit"})
        objs.append({"name": "Exit", "position": vec(ex, ey), "children": exit_children})

        objs.append({"name": "Player", "template": "Player", "position": vec(*player_start)})
        if first_level and unlock:
            # No shield until the unlock spot raises it for good.
            objs[-1]["components"] = {"BulletManager": {"isInFirstLevelWithoutShield": True, "hasShield": False}}
            objs[-1]["children"] = [{"name": "Shield", "active": False}]
        objs.append({"name": "PlayerUI", "template": "PlayerUI"})

        rm = {"playerMovement": "Player", "isBossFight": bool(boss), "BossHealthbar": boss and boss.get("bar"),
              "currentRoomIndex": 1, "player_Joystick": "PlayerUI/Joystick",
              "DoorOpenTriggers": [], "doorOpeningScripts": [], "PlayerUI": "PlayerUI",
              "EnemiesRoom1": [], "EnemiesRoom2": [], "EnemiesRoom3": [], "camManager": "CameraSwitcher",
              "camZoomTime": 2, "enemySpawnWaitTime": 1, "waitTimeAfterEnemyDeath": 1}
        for k in (1, 2, 3):
            r = self.rooms.get(k)
            if not r:
                break
            rm["DoorOpenTriggers"].append(r["open_trigger"])
            rm["doorOpeningScripts"].append(r["door"])
            rm["EnemiesRoom%d" % k] = r["enemies"]
        objs.append({"name": "RoomManager", "components": {"CombatRaumManager": rm}})

        objs.extend(self.flow())
        objs.append(self.hint_canvas())
        objs.extend(self.zones)
        scene = {"settings": {"navigation": {"walkableArea": self.walk, "agentRadius": 0.4, "cellSize": 0.1}},
                 "objects": objs}
        return scene

    def flow(self):
        out = []
        if have_template("FadeOverlay"):
            out.append({"name": "FadeOverlay", "template": "FadeOverlay"})
        if have_template("LevelTimer"):
            out.append({"name": "LevelTimer", "template": "LevelTimer"})
        if have_template("PauseMenu"):
            out.append({"name": "PauseMenu", "template": "PauseMenu"})
        if have_template("DiedMenu"):
            # The player's texts are English throughout.
            out.append({"name": "DiedMenu", "template": "DiedMenu", "children": [
                {"name": "DiedPanel", "children": [{"name": "Title", "components": {"Text": {"text": "You fell"}}}]}]})
        else:
            out.append(died_menu())
        # Per-level services: the leaderboard poster and the advert helper.
        for name, component in (("Leaderboards", "LeaderboardsManager"), ("Adshelper", "Adshelper")):
            if have_component(component):
                out.append({"name": name, "components": {component: {}}})
        # The run-wide services, so that a level started on its own has them too (a later copy
        # removes itself).
        for t in ("AdManager", "AchievementsManager", "GoogleManager"):
            if have_template(t):
                out.append({"name": t, "template": t})
        return out

    def hint_canvas(self):
        title = {"name": "Title", "components": {
            "RectTransform": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "anchoredPosition": [0, 40],
                              "sizeDelta": [1600, 300]},
            "LevelTitle": {"showTime": 2.6, "fadeTime": 1.0}}, "children": [
            {"name": "Number", "components": {
                "RectTransform": {"anchorMin": [0, 0.62], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                "Text": {"text": "LEVEL %d" % self.index, "fontSize": 54, "color": "#9fb3c8",
                         "alignment": "MiddleCenter"}}},
            {"name": "Name", "components": {
                "RectTransform": {"anchorMin": [0, 0.18], "anchorMax": [1, 0.66], "sizeDelta": [0, 0]},
                "Text": {"text": self.title, "fontSize": 120, "color": "#f4f7fb", "alignment": "MiddleCenter"}}},
            {"name": "Tagline", "components": {
                "RectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 0.2], "sizeDelta": [0, 0]},
                "Text": {"text": self.tagline, "fontSize": 44, "color": "#7fdbca", "alignment": "MiddleCenter"}}}]}
        return {"name": "Hints", "components": {
            "Canvas": {"referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5, "sortingOrder": 2},
            "RectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
            "children": self.hints + [title]}


def died_menu():
    full = {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    return {"name": "DiedMenu", "components": {
        "Canvas": {"referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5, "sortingOrder": 5},
        "RectTransform": full, "DiedMenu": {"DiedPanel": "DiedMenu/DiedPanel"}}, "children": [
        {"name": "DiedPanel", "active": False, "components": {"RectTransform": full, "Panel": {"color": "#000000b0"}},
         "children": [{"name": "Title", "components": {
             "RectTransform": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "anchoredPosition": [0, 80],
                               "sizeDelta": [1200, 160]},
             "Text": {"text": "You fell", "fontSize": 110, "color": "#ff5a5f", "alignment": "MiddleCenter"}}}]}]}


# ===========================================================================================
# Level 1: move, dash, the shield, firing; nests in their tutorial mode, then turrets and bugs.
# ===========================================================================================
def level1():
    L = Level(1, "First Steps", "Move. Dash. Raise the shield.", "#1b2b33", "#3a5566", (-9, -5, 84, 27))
    # Start room: the only way on is to walk out of it.
    L.area("Start", -8, -4, 4, 4, [("E", 0, 3)],
           extra=[L.arrow("Arrow1", 1.5, 0, 0), L.lane("Lane", -2, -0.7, 4, 0.7)])
    L.hint("MoveHint", -2, 0, 12, 8, {"touch": "Move: drag the joystick.",
                                     "keyboard": "Move: WASD or the arrow keys.",
                                     "gamepad": "Move: the left stick."})

    def vents(streams, y_north, y_south):
        """Vents in a corridor's walls, each pouring bullets across it: (name, x, from_north,
        interval, phase) each, with hazard stripes on the floor under the stream."""
        out = []
        for name, x, north, interval, phase in streams:
            y = y_north - 0.35 if north else y_south + 0.35
            out.append({"name": name, "position": vec(x, y), "rotation": 0 if north else 180, "components": {
                "SpriteRenderer": {"shape": "vent", "size": [0.5, 0.4], "sortingOrder": 3},
                "BulletLane": {"bulletPrefab": "TurretBullet", "interval": interval, "phase": phase, "speed": 9,
                               "direction": [0, -1 if north else 1], "bulletManager": "Player",
                               "livesManager": "Player"}}})
            out.append({"name": name + "Warning", "position": vec(x, (y_north + y_south) / 2), "depth": 4.5,
                        "components": {"SpriteRenderer": {"shape": "hazard_stripes", "size": [1.6, y_north - y_south],
                                                          "sortingOrder": 1}}})
        return out

    # The dash lane: one stream to learn the dash on, then two more, from either wall and in
    # their own rhythms, each crossed with a dash of its own.
    L.corridor("DashLane", 4, -1.5, 32, 1.5, True, extra=vents(
        [("Vent1", 13.5, True, 0.4, 0.0), ("Vent2", 20.5, False, 0.35, 0.1), ("Vent3", 26.5, True, 0.35, 0.2)],
        1.5, -1.5))
    L.hint("DashHint", 8, 0, 8, 3, {
        d: "Bullets ahead! DASH through them: %s.\nDash just before the stream, not into it." % key
        for d, key in (("touch", "the DASH button"), ("keyboard", "Left Shift"), ("gamepad", "B"))})
    L.hint("DashAgainHint", 17.5, 0, 4, 3, "The dash needs a moment to recharge.\nOne stream at a time.")
    unlock = have_component("ShieldUnlocker")
    # The shield chamber (room 1): the unlock opens its door; with no unlock yet, walking up does.
    chamber = [{"name": "UnlockPad", "position": [37, 0], "depth": 4.5, "components": {
        "SpriteRenderer": {"shape": "unlock_pad", "size": [3, 3], "sortingOrder": 1}}},
        {"name": "UnlockSpot", "position": [37, 0]}]
    chamber += L.door("Room1", "ExitDoor", "E", 42.5, 0, 3)
    chamber.append(L.trigger("ExitOpenTrigger", 40.5, 0, 2.5, 5, "Room1/ExitDoor", 1, True, active=not unlock))
    if unlock:
        chamber.append({"name": "ShieldUnlocker", "position": [37, 0], "components": {
            "BoxCollider": {"size": [3, 3], "isTrigger": True},
            "ShieldUnlocker": {"LerpTime": 4, "unlockPos": "Room1/UnlockSpot", "player": "Player",
                               "bulletManager": "Player", "combatRaumManager": "RoomManager",
                               "WaitBeforeShieldUnlock": 0.8, "WaitAfterShieldUnlock": 0.8,
                               "hintZone": "ShieldHintZone"}}})
    L.area("Room1", 32, -4, 42, 4, [("W", 0, 3), ("E", 0, 3)], extra=chamber)
    L.rooms[1] = {"full": (37, 0, 5.5), "door_cam": (42.5, 0), "door": "Room1/ExitDoor",
                  "open_trigger": "Room1/ExitOpenTrigger", "enemies": []}
    L.hint("ShieldHint", 35.5, 0, 7, 8, "Step onto the light to take up your shield." if unlock else
           "Walk on: the door opens as you come near.")
    L.corridor("Hall1", 42, -1.5, 48, 1.5, True, extra=[L.arrow("Arrow2", 45, 0, 0)])
    # Room 2: nests in their tutorial mode, one bug each; the second bug wakes some seconds
    # after the first, so the lesson is shot twice.
    L.combat_room(2, 48, -6, 64, 6, [("W", 0, 3), ("N", 60, 3)],
                  [(55, 2.5, 1.5, 1.5), (55, -2.5, 1.5, 1.5)],
                  entry_door="Room1/ExitDoor", entry_trigger=(50.5, 0, 1, 12),
                  exit_door=("N", 60, 6.5, 3), open_trigger=(60, 4.5, 4, 2.5),
                  enemies=[L.nest("Nest", 61, -3, normal_time=4, inactive=3.0, tutorial=True),
                           L.nest("NestLate", 62, 3.5, normal_time=4, inactive=9.0, tutorial=True)],
                  extra=[L.lane("Lane", 59.3, -6, 60.7, 6), L.arrow("Arrow", 60, 3.5, 90)])
    L.hint("FireHint", 52.25, 0, 8.5, 12, {
        d: "FIRE: %s.\nEach shot spends your shield, and every new shield costs health." % key
        for d, key in (("touch", "the FIRE button"), ("keyboard", "Space"), ("gamepad", "A"))})
    L.hint("NestHint", 60.25, 0, 7.5, 12, "Nests cannot be shot.\nShoot the bugs that crawl out of them.")
    L.corridor("Hall2", 58.5, 6, 61.5, 12, False, extra=[L.arrow("Arrow3", 60, 9, 90)])

    # Room 3, the test: a hall of bugs. Seven nests in their tutorial mode, one bug each, wake
    # in pairs from every side, so the room clears only when all seven are shot; pillars give
    # cover to regrow the shield behind.
    L.combat_room(3, 48, 12, 72, 26, [("S", 60, 3), ("E", 15, 3)],
                  [(54, 16.5, 2, 2), (66, 16.5, 2, 2), (56.5, 21.5, 1.5, 1.5), (63.5, 21.5, 1.5, 1.5),
                   (60, 24.5, 3, 1)],
                  entry_door="Room2/ExitDoor", entry_trigger=(60, 14.5, 24, 1),
                  exit_door=("E", 72.5, 15, 3), open_trigger=(70.5, 15, 2.5, 5),
                  enemies=[L.nest(name, x, y, normal_time=4, inactive=wake, tutorial=True)
                           for name, x, y, wake in (("NestNorthWest", 50, 25, 3.0), ("NestNorthEast", 70, 25, 3.5),
                                                    ("NestWest", 50, 19.5, 7.0), ("NestEast", 70, 20.5, 7.5),
                                                    ("NestNorthLeft", 55, 25, 11.0), ("NestNorthRight", 65, 25, 11.5),
                                                    ("NestMiddle", 60, 19.5, 15.0))])
    L.hint("BlastHint", 60, 13.5, 10, 3, "A bug blows up when it reaches you, shield or not.\nShoot it before it comes close.")
    L.area("ExitHall", 72, 13.5, 83, 16.5, [("W", 15, 3)], extra=[L.arrow("Arrow4", 74.5, 15, 0)])
    return L.scene(player_start=(0, 0), exit_at=(78.5, 15), first_level=True, unlock=unlock)


# ===========================================================================================
# Level 2: turrets. Lanes with cover first, then turrets with bugs in an L-shaped hall.
# ===========================================================================================
def level2():
    L = Level(2, "Crossfire", "Turrets never stop. Find the lanes.", "#2b2220", "#5e4436", (-11, -5, 38, 27))
    L.area("Start", -6, -4, 6, 4, [("N", 0, 3)], extra=[L.arrow("Arrow1", 0, 2.5, 90)])
    L.corridor("Hall1", -1.5, 4, 1.5, 10, False)
    L.hint("FrontHint", 0, 7, 3, 6, "Your shield covers only your front.\nFace what shoots at you.")
    L.combat_room(1, -10, 10, 10, 24, [("S", 0, 3), ("E", 20, 3)],
                  [(-5, 15, 3, 1), (5, 15, 3, 1), (0, 19, 1, 3), (-7.5, 21, 1, 2), (7.5, 17.5, 2, 1)],
                  entry_door=None, own_door=("S", 0, 9.5, 3), approach=(0, 7.5, 3, 3),
                  entry_trigger=(0, 12, 20, 1), exit_door=("E", 10.5, 20, 3), open_trigger=(8.5, 20, 2.5, 5),
                  enemies=[L.turret("TurretWest", -5, 20.5, cooldown=1.7, rotate=35),
                           L.turret("TurretEast", 4.5, 21, cooldown=1.7, rotate=-35)],
                  extra=[L.lane("Lane", 0, 19.3, 10, 20.7)])
    L.corridor("Hall2", 10, 18.5, 16, 21.5, True, extra=[L.arrow("Arrow2", 13, 20, 0)])
    # Room 2: an L of turret lanes and two nests; the north-east corner is solid.
    L.combat_room(2, 16, 12, 34, 26, [("W", 20, 3), ("S", 31, 3)],
                  [(31, 23, 6, 6), (22, 18, 1, 4), (26.5, 15.5, 3, 1)],
                  entry_door="Room1/ExitDoor", entry_trigger=(18.5, 19, 1, 14),
                  exit_door=("S", 31, 11.5, 3), open_trigger=(31, 13.5, 4, 2.5),
                  enemies=[L.turret("TurretNorth", 24, 23.5, cooldown=1.5),
                           L.turret("TurretSouth", 30.5, 16.5, cooldown=1.9, rotate=45),
                           L.nest("NestWest", 17.8, 24.5, normal_time=5, inactive=3),
                           L.nest("NestEast", 32.8, 18.5, normal_time=5.5, inactive=5)],
                  extra=[L.lane("Lane", 30.3, 12, 31.7, 18)])
    L.corridor("Hall3", 29.5, 6, 32.5, 12, False, extra=[L.pickup("Pickup", 31, 8.5), L.arrow("Arrow3", 31, 10, 270)])
    L.area("ExitHall", 27, 0, 37, 6, [("N", 31, 3)])
    return L.scene(player_start=(0, -1.5), exit_at=(29, 2.5), exit_angle=180)


# ===========================================================================================
# Level 3: snipers on patrol loops; pillars break their line.
# ===========================================================================================
def level3():
    L = Level(3, "Long Sight", "Keep a wall between you and the red line.", "#1d1f35", "#474a78", (-7, -11, 61, 29))
    L.area("Start", -6, -4, 6, 4, [("E", 0, 3)], extra=[L.arrow("Arrow1", 4, 0, 0)])
    L.corridor("Hall1", 6, -1.5, 12, 1.5, True)
    L.combat_room(1, 12, -7, 34, 7, [("W", 0, 3), ("E", 0, 3)],
                  [(18, 3, 2, 2), (18, -3, 2, 2), (23.5, 0, 1.5, 3), (28.5, 4, 2, 1.5), (28.5, -4, 2, 1.5)],
                  entry_door=None, own_door=("W", 11.5, 0, 3), approach=(9.5, 0, 3, 3),
                  entry_trigger=(14.5, 0, 1, 14), exit_door=("E", 34.5, 0, 3), open_trigger=(32.5, 0, 2.5, 5),
                  enemies=L.sniper("Room1", "Sniper", [(31, 0), (26, 5.3), (21, 0), (26, -5.3)], distance=5, verfolg=2.0) +
                  [L.pickup("Pickup", 16, 5.5)],
                  extra=[L.lane("Lane", 12, -0.6, 34, 0.6)])
    L.hint("SightHint", 17, 0, 6, 14, "A red line means a sniper is aiming at you.\nBreak the line behind a pillar before it fires.")
    L.corridor("Hall2", 34, -1.5, 40, 1.5, True, extra=[L.arrow("Arrow2", 37, 0, 0)])
    # Room 2: a tall hall; two snipers walk crossing loops.
    L.combat_room(2, 40, -10, 56, 10, [("W", 0, 3), ("N", 48, 3)],
                  [(44, 4.5, 2, 2), (52, 4.5, 2, 2), (44, -4.5, 2, 2), (52, -4.5, 2, 2), (48, 0, 3, 1.2),
                   (48, -7.5, 1.2, 2)],
                  entry_door="Room1/ExitDoor", entry_trigger=(42.5, 0, 1, 20),
                  exit_door=("N", 48, 10.5, 3), open_trigger=(48, 8.5, 4, 2.5),
                  enemies=L.sniper("Room2", "SniperWest", [(42, -8), (42, 8), (46.5, 2.5)], distance=6, verfolg=2.4, lock=0.6) +
                  L.sniper("Room2", "SniperEast", [(54, 8), (54, -8), (49.5, -2.5)], distance=6, verfolg=2.4, lock=0.6) +
                  [L.pickup("Pickup", 55, 0)],
                  extra=[L.lane("Lane", 47.3, 2, 48.7, 10)])
    L.corridor("Hall3", 46.5, 10, 49.5, 16, False, extra=[L.arrow("Arrow3", 48, 13, 90)])
    # Room 3: two snipers circle the pillars east and west while a nest sends bugs.
    L.combat_room(3, 38, 16, 60, 28, [("S", 48, 3), ("W", 22, 3)],
                  [(44, 22, 2, 2), (54, 22, 2.5, 2.5), (49, 25.5, 4, 1)],
                  entry_door="Room2/ExitDoor", entry_trigger=(49, 18.5, 22, 1),
                  exit_door=("W", 37.5, 22, 3), open_trigger=(39.5, 22, 2.5, 5),
                  enemies=L.sniper("Room3", "Sniper", [(57.5, 26), (57.5, 18.5), (51.5, 18.5), (52.2, 26.8)], distance=5) +
                  L.sniper("Room3", "SniperWest", [(40.5, 19), (46.5, 19.5), (46.5, 24.5), (40.5, 24.5)], distance=5) +
                  [L.nest("Nest", 41, 26.5, normal_time=5, inactive=3), L.pickup("Pickup", 58.5, 22)],
                  extra=[L.lane("Lane", 38, 21.3, 48, 22.7)])
    L.corridor("Hall4", 32, 20.5, 38, 23.5, True, extra=[L.arrow("Arrow4", 35, 22, 180)])
    L.area("ExitHall", 25, 18, 32, 26, [("E", 22, 3)])
    return L.scene(player_start=(3, 0), exit_at=(28, 22), exit_angle=180)


# ===========================================================================================
# Level 4: everything at once, in larger rooms; pickups on the way the player must take.
# ===========================================================================================
def level4():
    L = Level(4, "Overrun", "Everything, everywhere. Keep moving.", "#1c2a1f", "#476a4c", (-1, -10, 46, 33))
    L.area("Start", 0, -4, 10, 4, [("E", 0, 3)], blocks=(), extra=[L.arrow("Arrow1", 9, 0, 0)])
    L.corridor("Hall1", 10, -1.5, 14, 1.5, True)
    L.combat_room(1, 14, -9, 40, 9, [("W", 0, 3), ("N", 34, 3)],
                  [(20, 4, 2, 2), (20, -4, 2, 2), (27, 0, 2, 5), (33, 5, 3, 1), (33, -4.5, 1, 3)],
                  entry_door=None, own_door=("W", 13.5, 0, 3), approach=(11.5, 0, 3, 3),
                  entry_trigger=(16.5, 0, 1, 18), exit_door=("N", 34, 9.5, 3), open_trigger=(34, 7.5, 4, 2.5),
                  enemies=[L.turret("TurretNorth", 24, 6.5, cooldown=1.5, rotate=40),
                           L.turret("TurretSouth", 31, -6.5, cooldown=1.5, rotate=-40)] +
                  L.sniper("Room1", "Sniper", [(37.5, 1), (37.5, -7), (30, -2)], distance=6) +
                  [L.nest("Nest", 38, 7.5, normal_time=4.5, inactive=3),
                   L.pickup("PickupMid", 24, 0), L.pickup("PickupDoor", 36.5, 5.5)],
                  extra=[L.lane("Lane", 33.3, 2, 34.7, 9)])
    L.corridor("Hall2", 32.5, 9, 35.5, 14, False, extra=[L.arrow("Arrow2", 34, 11.5, 90)])
    # Room 2: a ring around a solid core; snipers walk the ring, turrets hold the corners.
    L.combat_room(2, 16, 14, 44, 32, [("S", 34, 3), ("W", 28, 3)],
                  [(30, 23, 8, 5), (22, 19, 1.5, 1.5), (39, 28, 1.5, 1.5)],
                  entry_door="Room1/ExitDoor", entry_trigger=(30, 16.5, 28, 1),
                  exit_door=("W", 15.5, 28, 3), open_trigger=(17.5, 28, 2.5, 5),
                  enemies=[L.turret("TurretSW", 18.5, 16.5, cooldown=1.6, rotate=30),
                           L.turret("TurretNE", 41.5, 29.5, cooldown=1.6, rotate=-30)] +
                  L.sniper("Room2", "SniperEast", [(42, 16), (42, 30), (36, 30)], distance=6) +
                  L.sniper("Room2", "SniperWest", [(18, 30), (18, 20), (24, 30)], distance=6, start=1) +
                  [L.nest("NestNorth", 30, 30.5, normal_time=5, inactive=3),
                   L.nest("NestSouth", 26, 16, normal_time=5.5, inactive=4),
                   L.pickup("PickupEast", 40, 20), L.pickup("PickupWest", 20, 25)],
                  extra=[L.lane("Lane", 16, 27.3, 26, 28.7)])
    L.corridor("Hall3", 10, 26.5, 16, 29.5, True, extra=[L.arrow("Arrow3", 13, 28, 180)])
    L.area("ExitHall", 4, 25, 10, 32, [("E", 28, 3)])
    return L.scene(player_start=(7, 0), exit_at=(7, 28.5), exit_angle=180)


# ===========================================================================================
# Level 5: one warm-up room, then the boss. Pillars against the eyes, room to dodge the volleys.
# ===========================================================================================
def boss_bar():
    top = {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1]}
    return {"name": "BossBar", "active": False, "components": {
        "Canvas": {"referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5, "sortingOrder": 1},
        "RectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}, "children": [
        {"name": "Back", "components": {"RectTransform": dict(top, anchoredPosition=[0, -150], sizeDelta=[860, 46]),
                                        "Image": {"color": "#000000a8"}}},
        {"name": "Fill", "components": {
            "RectTransform": dict(top, anchoredPosition=[-426, -150], sizeDelta=[852, 38], pivot=[0, 0.5]),
            "Image": {"color": "#d81b60"},
            "HealthBarManager": {"bossLives": "Room2/Enemies/Boss", "BosHealthText": "BossBar/Percent",
                                 "maxLives": 30, "healthBarSprite": "BossBar/Fill", "isBossHealthBar": True}}},
        {"name": "Name", "components": {"RectTransform": dict(top, anchoredPosition=[-330, -106], sizeDelta=[300, 44]),
                                        "Text": {"text": "THE WARDEN", "fontSize": 36, "color": "#ff6f91",
                                                 "alignment": "MiddleLeft"}}},
        {"name": "Percent", "components": {
            "RectTransform": dict(top, anchoredPosition=[540, -150], sizeDelta=[200, 50], pivot=[0, 0.5]),
            "Text": {"text": "100", "fontSize": 40, "color": "#ffffff", "alignment": "MiddleLeft"}}}]}


def level5():
    boss = have_template("Boss")
    L = Level(5, "The Warden", "It has waited for you.", "#2a1b2a", "#5f3f63", (-7, -11, 73, 11))
    L.area("Start", -6, -4, 6, 4, [("E", 0, 3)], extra=[L.arrow("Arrow1", 4, 0, 0)])
    L.corridor("Hall1", 6, -1.5, 10, 1.5, True)
    # Warm-up: one of each, a short reminder before the boss.
    L.combat_room(1, 10, -7, 28, 7, [("W", 0, 3), ("E", 0, 3)],
                  [(16, 3.5, 2, 2), (16, -3.5, 2, 2), (22.5, 0, 1.5, 4)],
                  entry_door=None, own_door=("W", 9.5, 0, 3), approach=(7.5, 0, 3, 3),
                  entry_trigger=(12.5, 0, 1, 14), exit_door=("E", 28.5, 0, 3), open_trigger=(26.5, 0, 2.5, 5),
                  enemies=[L.turret("Turret", 19.5, 4.5, cooldown=1.7, rotate=35)] +
                  L.sniper("Room1", "Sniper", [(25.5, -5), (25.5, 5), (19.5, -5)], distance=6) +
                  [L.nest("Nest", 26, 5.5, normal_time=5, inactive=3)],
                  extra=[L.lane("Lane", 10, -0.6, 28, 0.6)])
    L.corridor("Hall2", 28, -1.5, 34, 1.5, True, extra=[L.arrow("Arrow2", 31, 0, 0)])
    if boss:
        hive = {"name": "BombHive", "position": [56.5, 7], "components": {
            "SpriteRenderer": {"shape": "nest", "size": [2, 2], "sortingOrder": 3}}}
        end = {"name": "EndTrigger", "active": False, "position": [47, 0], "components": {
            "BoxCollider": {"size": [26, 18], "isTrigger": True},
            "DoorTrigger": {"isOpen": True, "combatDoor": "Room2/ExitDoor", "combatRaumManager": "RoomManager",
                            "RaumIndex": 2}}}
        enemies = [{"name": "Boss", "template": "Boss", "position": [50.5, 0], "components": {
            "BossLives": {"bossEndTrigger": "Room2/EndTrigger", "bossHealthBar": "BossBar"},
            "BossBombs": {"bombSpawnPos": "Room2/BombHive"}}},
            {"name": "BossRoom", "components": {"BossRoomCompanion": {}}},
            L.pickup("PickupNorth", 37, 7.5), L.pickup("PickupSouth", 37, -7.5)]
        L.combat_room(2, 34, -9, 60, 9, [("W", 0, 3), ("E", 0, 3)],
                      [(43, 4.5, 1.6, 1.6), (43, -4.5, 1.6, 1.6), (39.5, 0, 1.6, 1.6), (48, 7, 1.6, 1.6),
                       (48, -7, 1.6, 1.6)],
                      entry_door="Room1/ExitDoor", entry_trigger=(36.5, 0, 1, 18),
                      exit_door=("E", 60.5, 0, 3), open_trigger=(58.5, 0, 2.5, 5), enemies=enemies,
                      extra=[hive, end])
        L.hint("BossHint", 37.5, 0, 5, 18, "Hide behind the pillars when its eyes take aim.\n"
               "Every hit counts: one point of its health each.")
    else:
        L.area("Room2", 34, -9, 60, 9, [("W", 0, 3), ("E", 0, 3)],
               [(43, 4.5, 1.6, 1.6), (43, -4.5, 1.6, 1.6), (39.5, 0, 1.6, 1.6)])
    L.area("ExitHall", 60, -1.5, 72, 1.5, [("W", 0, 3)], extra=[L.arrow("Arrow3", 62.5, 0, 0)])
    scene = L.scene(player_start=(3, 0), exit_at=(66.5, 0), boss={"bar": "BossBar"} if boss else None)
    # The companion in the boss room's enemies makes it a boss fight when that room wakes.
    for o in scene["objects"]:
        if o["name"] == "RoomManager":
            o["components"]["CombatRaumManager"]["isBossFight"] = False
    if boss:
        scene["objects"].append(boss_bar())
    return scene


LEVELS = {1: level1, 2: level2, 3: level3, 4: level4, 5: level5}


def dump(v, ind=0):
    """JSON with one key per line and short arrays of plain values on one line."""
    pad = " " * (ind + 1)
    if isinstance(v, dict):
        if not v:
            return "{}"
        items = [pad + json.dumps(k, ensure_ascii=False) + ": " + dump(x, ind + 1) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * ind + "}"
    if isinstance(v, list):
        flat = all(not isinstance(x, (dict, list)) or
                   (isinstance(x, list) and all(not isinstance(y, (dict, list)) for y in x)) for x in v)
        if flat:
            return json.dumps(v, ensure_ascii=False)
        return "[\n" + ",\n".join(pad + dump(x, ind + 1) for x in v) + "\n" + " " * ind + "]"
    return json.dumps(v, ensure_ascii=False)


def write(index, scene):
    path = os.path.join(ASSETS, "scenes", "level%d.json" % index)
    with open(path, "w", encoding="utf-8") as f:
        f.write(dump(scene) + "\n")
    return path


def main(argv):
    wanted = [int(a) for a in argv[1:]] or sorted(LEVELS)
    for i in wanted:
        print(write(i, LEVELS[i]()))


if __name__ == "__main__":
    main(sys.argv)
