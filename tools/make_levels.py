#!/usr/bin/env python3
"""Writes assets/LevelData/LevelDataA.json from the level recipes below.

Each level is a list of beats laid out along z from the start of the track towards the goal.
The layout keeps the rules the autoplay bot and the level tests rely on:
  - gate rows are at least 7 units apart in z, and no obstacle comes within 3.5 of a gate row;
  - every obstacle pattern leaves a lane free (x within +-1.7) at every z;
  - a player who takes every good gate and free fuel ends with power level >= 50 (form 3).
Run:  python3 tools/make_levels.py [output.json]   (default: the asset next to this script)
"""
import json
import os
import random
import sys

# Prop codes (see level/level_data.h for the pool table).
RATE_UP, RANGE_UP, RATE_DOWN, RANGE_DOWN, RATE_UP_WIDE, TRIPLE = 30, 31, 32, 33, 34, 35
ASSIST, FORM_UP, FORM_DOWN = 36, 37, 38
STAND, FUEL, COIN3, COIN5 = 50, 51, 52, 53
SPIKE, SAW, FAN, ENEMY, WALL = 100, 101, 102, 103, 104
M_SPIKE, M_SPIKE_MOVE, M_SAW, M_SAW_MOVE, M_FAN_R, M_FAN_L = 1, 2, 3, 4, 5, 6

HELD_Y = 0.6      # held items sit inside their stand
START_Z = 9.0     # first beat; the character stands at z = 0
END_MARGIN = 6.0  # free run between the last beat and the goal
GATE_GAP = 7.0    # between gate rows
HAZARD_GATE_GAP = 3.5
GOAL = 30

# The difficulty curve. The boss falls in time only to a player who reaches it in form 3 (power
# 50 to 99) tapping about 6 times a second or faster, or in form 4 (100 and more) at 5; a player
# below 50 cannot beat it at any human rate. So a level is made harder by leaving less power to
# gather than a person needs to keep: fuel is scaled per level, and the hazards (which cost 10
# levels a touch) get denser. The average model taps 5.5 times a second, so it wins when it keeps
# form 4; the skilled one (6.5) when it keeps form 3. Levels 0-4 let even a casual player into
# form 4; the middle third lets an average one keep form 4 most of the time; the last third
# leaves it at the edge of form 4, winning about six runs in ten (closing hazard rows on some of
# its levels, below, keep that share off the top of the band). Every third level from level 4 on
# is shorter. The intended win rate of each level for each model of a person
# (app/modes/player_profile.h) is below; the fuel scales are tuned to it with the balance report
# (tools/check_balance.py and the test BalanceMeetsTheRecipe check a few levels against it).
# Per level 0-29: the share of runs each person should win (measured with seeds 1-5, the mean of
# 1/60 s and 1/30 s frames). The bands are the design (levels 0-4 every profile; 0-9 average at
# least 80 %; 10-19 lower; 20-29 average 30-70 %, aimed at about 60 %; skilled always);
# within a band the levels after a new kind of prop or a rest are kinder.
INTENDED = {
    "casual": [1.0, 1.0, 1.0, 1.0, 1.0, 0.8, 0.9, 1.0, 1.0, 0.6, 0.8, 0.5, 1.0, 0.8, 0.0,
               0.7, 0.3, 0.6, 0.7, 1.0, 0.3, 0.2, 0.1, 0.3, 0.1, 0.3, 0.4, 1.0, 0.8, 0.2],
    "average": [1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.9, 1.0, 1.0, 1.0, 1.0, 0.7, 1.0, 1.0, 0.8,
                0.9, 0.6, 1.0, 1.0, 0.8, 0.7, 0.6, 0.7, 0.7, 0.4, 0.5, 0.5, 1.0, 0.7, 0.5],
    "skilled": [1.0] * 30,
}


def intended(level):
    return {who: rates[level] for who, rates in INTENDED.items()}


# Fuel per level against the recipes' figures (which FUEL_BOOST raises too).
FUEL_SCALE = [
    3.0, 3.0, 3.0, 3.0, 3.0,  # 0-4: room for every mistake a casual player makes
    2.0, 2.0, 2.0, 2.0, 2.2,
    1.2, 1.2, 1.6, 1.2, 1.4, 1.8, 1.4, 1.2, 1.5, 1.2,
    1.42, 0.6, 1.25, 0.75, 1.4, 1.15, 1.7, 1.25, 1.2, 0.8,
]
# Hazard rows after everything else on some levels of the last third: past the last form-up gate
# only a person's own slips (10 levels a touch) decide whether it keeps form 4, so these levels
# are lost by some of an average player's runs and not by all of them, while a skilled player,
# who needs only form 3, keeps its margin. A fuel cut instead moves every run at once.
CLOSING = {
    20: [("spikes", 0.0), ("spikes", 1.4)],
    25: [("spikes", 0.0)],
    28: [("spikes", 0.0)],
}
# Fuel is worth this much more than its recipe says: a good run then reaches the boss with room
# for one or two knock-backs and still fights it in form 3.
FUEL_BOOST = 1.5


class Layout:
    def __init__(self, note, seed, fuel_scale=1.0):
        self.note = note
        self.fuel_scale = fuel_scale
        self.props = []
        self.z = START_Z
        self.last_gate = -100.0
        self.last_hazard = -100.0
        self.rng = random.Random(seed)

    def prop(self, code, x, y, z, value=0):
        self.props.append({"type": code, "pos": [round(x, 2), round(y, 2), round(z, 2)], "value": value})

    def place(self, kind, length):
        """Start z of a beat of the given kind and z length; advances the cursor."""
        z = self.z
        if kind == "gate":
            z = max(z, self.last_gate + GATE_GAP, self.last_hazard + HAZARD_GATE_GAP)
            self.last_gate = z
        elif kind == "hazard":
            z = max(z, self.last_gate + HAZARD_GATE_GAP)
            self.last_hazard = z + length
        self.z = z + length + 3.0
        return z

    # --- pickups -------------------------------------------------------------------------------
    def fuel(self, x, n, v):
        z = self.place("pickup", 1.5 * (n - 1))
        v = round(v * FUEL_BOOST * self.fuel_scale)
        for i in range(n):
            self.prop(FUEL, x, 0, z + 1.5 * i, v)

    def zig(self, n, v):
        z = self.place("pickup", 3.0 * (n - 1))
        v = round(v * FUEL_BOOST * self.fuel_scale)
        side = self.rng.choice((-1, 1))
        for i in range(n):
            self.prop(FUEL, side * 1.1, 0, z + 3.0 * i, v)
            side = -side

    def coins(self, x, n, big=False):
        z = self.place("pickup", 1.5 * (n - 1))
        for i in range(n):
            self.prop(COIN5 if big else COIN3, x, 0, z + 1.5 * i)

    def stands(self, *row):
        """A row of stands at one z: (x, hit count, item) with item an Lv number, 'c3' or 'c5'."""
        z = self.place("hazard", 0)
        for x, count, item in row:
            code, value = (FUEL, round(item * self.fuel_scale)) if isinstance(item, int) else (COIN3 if item == "c3" else COIN5, 0)
            self.prop(code, x, HELD_Y, z, value)
            self.prop(STAND, x, 0, z, count)

    # --- gates ---------------------------------------------------------------------------------
    def pair(self, good, gv, bad, bv):
        z = self.place("gate", 0)
        side = self.rng.choice((-1, 1))
        self.prop(good, side * 0.9, 0, z, gv)
        self.prop(bad, -side * 0.9, 0, z, bv)

    def gate(self, code, v=0):
        z = self.place("gate", 0)
        self.prop(code, 0, 0, z, v)

    # --- hazards -------------------------------------------------------------------------------
    def spikes(self, lane, moving=False):
        """A row of spikes across the track except around the lane x."""
        z = self.place("hazard", 0)
        for x in (-1.4, -0.7, 0.0, 0.7, 1.4):
            if abs(x - lane) >= 1.2:
                self.prop(SPIKE, x, 0, z, M_SPIKE)

    def spike_move(self, x0):
        z = self.place("hazard", 0)
        self.prop(SPIKE, x0, 0, z, M_SPIKE_MOVE)

    def saw(self, *xs):
        z = self.place("hazard", 0)
        for x in xs:
            self.prop(SAW, x, 0, z, M_SAW)

    def saw_move(self, x0):
        z = self.place("hazard", 0)
        self.prop(SAW, x0, 0, z, M_SAW_MOVE)

    def fan(self, x, move):
        z = self.place("hazard", 0)
        self.prop(FAN, x, 0, z, move)

    def walls(self, *xs):
        z = self.place("hazard", 0)
        for x in xs:
            self.prop(WALL, x, 0, z)

    def enemies(self, *xs, rows=1):
        z = self.place("hazard", 2.0 * (rows - 1))
        for r in range(rows):
            for x in xs:
                self.prop(ENEMY, x, 0, z + 2.0 * r)

    def gap(self, dz):
        self.z += dz

    def fill(self, target, index):
        """Adds hazard blocks from what the levels up to this one have taught until the track
        nearly reaches target; later levels thus run longer and not only denser."""
        hazards = [lambda: self.spikes(self.rng.choice((-1.4, 0.0, 1.4)))]
        if index >= 4: hazards.append(lambda: self.enemies(*self.rng.choice(((-1.2, 1.2), (-1.2, 0.0), (0.0, 1.2))), rows=2))
        if index >= 5: hazards.append(lambda: self.saw(*self.rng.choice(((-1.0,), (1.0,), (0.0,), (-1.2, 1.2)))))
        if index >= 6: hazards.append(lambda: self.spike_move(self.rng.choice((0.0, 0.4, -0.4))))
        if index >= 8: hazards.append(lambda: self.fan(self.rng.choice((-0.8, 0.8)), self.rng.choice((M_FAN_R, M_FAN_L))))
        if index >= 9: hazards.append(lambda: self.walls(*self.rng.choice(((0.0,), (-1.1, 1.1), (1.0,), (-1.0,)))))
        if index >= 11: hazards.append(lambda: self.saw_move(self.rng.choice((0.0, 0.2, -0.2))))
        pairs = [(RATE_UP, 4, RATE_DOWN, 8), (RANGE_UP, 1, RANGE_DOWN, 2), (RATE_UP, 3, RANGE_DOWN, 2)]
        beat = 0
        while self.z - 3.0 + END_MARGIN < target - 10:
            self.rng.choice(hazards)()
            beat += 1
            roll = self.rng.random()
            if beat % 3 == 0:
                self.pair(*self.rng.choice(pairs))
            elif roll < 0.45:
                self.fuel(self.rng.choice((-1.1, 0.0, 1.1)), 2, 2)
            elif roll < 0.7:
                self.coins(self.rng.choice((-1.1, 0.0, 1.1)), 2, big=roll < 0.55)
            else:
                self.stands((self.rng.choice((-1.2, 0.0, 1.2)), 6 + index // 2, "c3"))

    def level(self, target):
        end = self.z - 3.0 + END_MARGIN
        if end < target:  # spread the beats out to the planned length
            f = (target - END_MARGIN - START_Z) / (end - END_MARGIN - START_Z)
            for p in self.props:
                p["pos"][2] = round(START_Z + (p["pos"][2] - START_Z) * f, 1)
        distance = max(target, int(-(-end // 5) * 5))
        return {"note": self.note, "distance": distance, "goal": GOAL, "propList": self.props}


def build():
    levels = []

    def new(note):
        lv = Layout(note, seed=len(levels) * 7919 + 13, fuel_scale=FUEL_SCALE[len(levels)])
        levels.append(lv)
        return lv

    # 0: steering, a first gate choice and a first stand; nothing can hurt. A good run reaches
    # the top form, so the first boss falls to a gentle tapping rate.
    L = new("Hold to run and drag to steer: fuel lines, one +/- fire-rate gate pair, an easy stand, a form-up gate")
    L.fuel(0, 3, 3); L.zig(2, 5); L.pair(RATE_UP, 5, RATE_DOWN, 5); L.stands((0, 3, 10))
    L.gate(FORM_UP); L.fuel(-1.0, 2, 10); L.coins(1.0, 3); L.fuel(0.8, 2, 8)

    L = new("Range gates make fireballs fly further; coin groups; stands holding coins")
    L.fuel(0, 3, 3); L.pair(RANGE_UP, 2, RANGE_DOWN, 2); L.stands((-1.0, 4, "c3"))
    L.coins(0.9, 3); L.zig(3, 5); L.pair(RATE_UP, 5, RATE_DOWN, 5); L.stands((1.0, 4, 10))
    L.gate(FORM_UP); L.fuel(0, 3, 7); L.coins(-0.9, 3, True)

    L = new("First obstacles: static spikes always leave a free lane; touching one costs 10 levels")
    L.fuel(0, 3, 4); L.spikes(1.4); L.fuel(1.2, 2, 4); L.pair(RATE_UP, 5, RATE_DOWN, 5)
    L.spikes(-1.4); L.fuel(-1.2, 2, 5); L.gate(FORM_UP); L.spikes(0.0); L.stands((0, 4, 10))
    L.coins(0, 3); L.fuel(0.9, 3, 5); L.spikes(1.4); L.coins(1.2, 2, True)

    L = new("Form gates: take form up, avoid form down")
    L.fuel(0, 3, 3); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.fuel(0, 2, 5); L.spikes(-1.4)
    L.pair(RANGE_UP, 2, RANGE_DOWN, 2); L.stands((-1.2, 5, 10), (1.2, 5, "c5")); L.zig(2, 5)
    L.pair(FORM_UP, 0, FORM_DOWN, 0); L.spikes(0.0); L.fuel(0, 3, 4); L.coins(-1.0, 3)

    L = new("Enemies: one fireball knocks an enemy away for +1; running into one costs 10")
    L.fuel(0, 3, 3); L.enemies(0.0); L.pair(RATE_UP, 6, RATE_DOWN, 6); L.enemies(-1.1, 1.1)
    L.fuel(0, 3, 5); L.gate(FORM_UP); L.enemies(-1.1, 0.0, rows=2); L.stands((1.2, 5, 10))
    L.pair(RANGE_UP, 2, RANGE_DOWN, 1); L.enemies(0.0, 1.2, rows=2); L.fuel(-1.2, 3, 7)
    L.coins(0, 3, True)

    L = new("Saws: wider than spikes; thread between them")
    L.fuel(0, 3, 3); L.saw(-1.0); L.saw(1.0); L.pair(RATE_UP, 5, RATE_DOWN, 5); L.fuel(0, 2, 5)
    L.saw(0.0); L.spikes(-1.4); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.stands((0, 5, 10))
    L.saw(-1.2, 1.2); L.zig(2, 5); L.enemies(-1.0, 1.0); L.fuel(0, 3, 4); L.coins(1.0, 3)

    L = new("Sliding spikes: a SpikeMove sweeps to the far side; stay on its own side")
    L.fuel(0, 3, 4); L.spike_move(0.0); L.fuel(-1.2, 2, 4); L.pair(RATE_UP, 5, RATE_DOWN, 5)
    L.spike_move(0.4); L.fuel(1.3, 2, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.spikes(0.0)
    L.stands((-1.0, 5, 10)); L.spike_move(-0.4); L.coins(-1.3, 3); L.pair(RANGE_UP, 2, RANGE_DOWN, 2)
    L.enemies(0.0, rows=2); L.fuel(0, 3, 4)

    L = new("Assistant gate: a helper joins and shoots along; obstacles knock helpers out")
    L.fuel(0, 3, 3); L.pair(ASSIST, 0, RATE_DOWN, 6); L.fuel(0, 3, 4); L.enemies(-1.1, 0.0)
    L.gap(2); L.stands((-1.2, 6, 10), (1.2, 6, "c5")); L.gate(ASSIST); L.saw(0.0); L.spikes(1.4)
    L.pair(FORM_UP, 0, FORM_DOWN, 0); L.fuel(1.2, 3, 7); L.enemies(-1.0, 0.2, rows=2); L.coins(0, 3, True)

    L = new("Fans: FanR and FanL turn a wide blade; go round them")
    L.fuel(0, 3, 4); L.fan(0.8, M_FAN_R); L.fuel(-1.2, 2, 4); L.pair(RATE_UP, 6, RATE_DOWN, 6)
    L.fan(-0.8, M_FAN_L); L.fuel(1.2, 2, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.stands((0, 6, 10))
    L.fan(0.8, M_FAN_L); L.fan(-0.8, M_FAN_R); L.enemies(-1.2, 0.0); L.fuel(0.9, 3, 4)
    L.pair(RANGE_UP, 2, RANGE_DOWN, 2); L.coins(0, 3)

    L = new("Wall blocks and the wide fire-rate gate that no one can miss")
    L.fuel(0, 3, 4); L.gate(RATE_UP_WIDE, 5); L.walls(0.0); L.fuel(-1.2, 2, 5); L.walls(-1.1, 1.1)
    L.fuel(0, 2, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.walls(1.0); L.stands((-1.0, 6, 10))
    L.walls(-1.0); L.enemies(1.2, rows=2); L.gate(RATE_UP_WIDE, 4); L.fuel(0, 3, 4); L.walls(-1.1, 1.1)
    L.coins(0, 3, True)

    L = new("Triple shot: three fireballs per volley clear stand rows fast")
    L.fuel(0, 3, 4); L.pair(TRIPLE, 0, RANGE_DOWN, 2); L.enemies(-1.2, 1.2); L.gap(2)
    L.stands((-1.2, 5, "c3"), (1.2, 5, "c3")); L.fuel(0, 3, 5); L.pair(RATE_UP, 6, RATE_DOWN, 6)
    L.spikes(-1.4); L.saw(1.0); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.stands((0, 8, 10))
    L.enemies(-1.2, 1.2, rows=2); L.fuel(0, 3, 7); L.coins(1.0, 3, True)

    L = new("Sliding saws: SawMove from the middle sweeps one half; keep to the other")
    L.fuel(0, 3, 4); L.saw_move(0.0); L.fuel(-1.3, 2, 5); L.pair(RATE_UP, 6, RATE_DOWN, 6)
    L.saw_move(0.2); L.fuel(1.3, 2, 5); L.pair(RANGE_UP, 2, RANGE_DOWN, 2); L.spike_move(0.0)
    L.stands((-1.1, 7, 10)); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.saw_move(-0.2); L.enemies(1.2, rows=2)
    L.fuel(-1.2, 3, 4); L.coins(0, 3)

    L = new("Stand rows: choose the stand worth breaking")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 6, RATE_DOWN, 6); L.stands((-1.2, 5, "c3"), (1.2, 6, 10))
    L.fuel(0, 2, 5); L.pair(RANGE_UP, 2, RANGE_DOWN, 2); L.stands((-1.2, 8, 15), (1.2, 4, "c5"))
    L.spikes(0.0); L.gate(FORM_UP); L.stands((-1.2, 8, "c5"), (1.2, 10, 20)); L.fan(-0.8, M_FAN_R)
    L.fuel(1.2, 3, 5); L.coins(0, 3, True)

    L = new("Enemy waves behind walls: shoot the wave, dodge the blocks")
    L.fuel(0, 3, 4); L.enemies(-1.2, 1.2); L.gap(1); L.walls(-1.1, 1.1); L.pair(RATE_UP, 7, RATE_DOWN, 7)
    L.enemies(-1.2, 1.2); L.gap(1); L.walls(0.0); L.fuel(1.2, 3, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0)
    L.enemies(-1.2, 0.0, rows=3); L.walls(1.0); L.stands((-1.0, 8, 10)); L.enemies(0.0, 1.2, rows=2)
    L.fuel(-1.1, 3, 7); L.coins(0, 3)

    # 14-29: longer runs, denser hazards, tougher stands and bigger swings.
    L = new("Two assistants: fill both helper slots, then protect them")
    L.fuel(0, 3, 4); L.pair(ASSIST, 0, RANGE_DOWN, 2); L.fuel(0, 2, 4); L.pair(ASSIST, 0, RATE_DOWN, 8)
    L.enemies(-1.2, 1.2, rows=2); L.gap(2); L.spikes(-1.4); L.saw(1.0); L.stands((-1.2, 8, 15))
    L.pair(FORM_UP, 0, FORM_DOWN, 0); L.fan(0.8, M_FAN_R); L.fuel(-1.2, 3, 5); L.walls(-1.1, 1.1)
    L.pair(RATE_UP, 6, RATE_DOWN, 6); L.enemies(0.0, 1.2, rows=2); L.coins(-1.0, 3, True)

    L = new("Spike gauntlet: alternating spike rows and sliders")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 7, RATE_DOWN, 7)
    for lane in (1.4, -1.4, 0.0, 1.4):
        L.spikes(lane)
    L.fuel(1.3, 3, 5); L.spike_move(0.0); L.spike_move(0.4); L.pair(FORM_UP, 0, FORM_DOWN, 0)
    L.spikes(0.0); L.spikes(-1.4); L.stands((-1.2, 10, 15)); L.spike_move(-0.4); L.fuel(-1.3, 3, 4)
    L.pair(RANGE_UP, 2, RANGE_DOWN, 3); L.coins(0, 4)

    L = new("Saw mill: static and sliding saws in sequence")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 7, RATE_DOWN, 7); L.saw(-1.2, 1.2); L.saw(0.0); L.saw_move(0.0)
    L.fuel(-1.3, 3, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.saw_move(0.2); L.saw(-1.2, 1.2)
    L.stands((0, 10, 15)); L.saw_move(-0.2); L.enemies(1.2, rows=2); L.fuel(-1.2, 3, 7)
    L.pair(RANGE_UP, 2, RANGE_DOWN, 3); L.saw(0.0); L.coins(1.2, 3, True)

    L = new("Wind tunnel: fans on both sides, triple shot for the enemies between")
    L.fuel(0, 3, 4); L.pair(TRIPLE, 0, RATE_DOWN, 8); L.fan(0.8, M_FAN_R); L.fan(-0.8, M_FAN_L)
    L.enemies(-1.2, 1.2, rows=2); L.gap(2); L.fuel(0, 3, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0)
    L.fan(0.8, M_FAN_L); L.stands((-1.2, 10, 15), (1.2, 10, "c5")); L.fan(-0.8, M_FAN_R); L.fuel(1.2, 3, 5)
    L.pair(RATE_UP, 6, RANGE_DOWN, 2); L.fan(0.8, M_FAN_R); L.coins(-1.2, 3, True)

    L = new("Maze of blocks: wall slalom with enemies in the gaps")
    L.fuel(0, 3, 4); L.gate(RATE_UP_WIDE, 6); L.walls(0.0); L.walls(-1.1, 1.1); L.walls(1.0)
    L.enemies(-1.2, rows=2); L.fuel(0, 3, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.walls(-1.0)
    L.walls(-1.1, 1.1); L.enemies(0.0, rows=2); L.stands((1.2, 10, 20)); L.walls(0.0)
    L.pair(RANGE_UP, 2, RANGE_DOWN, 3); L.fuel(-1.2, 3, 5); L.walls(1.0); L.coins(-1.2, 4)

    L = new("Big stands: tough stands hide the large fuel; upgrade fire rate first")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 8, RATE_DOWN, 8); L.gate(RATE_UP_WIDE, 5); L.fuel(0, 3, 5)
    L.stands((0, 12, 20)); L.pair(RANGE_UP, 3, RANGE_DOWN, 3); L.spikes(1.4)
    L.stands((-1.2, 12, 20), (1.2, 12, "c5")); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.saw(0.0)
    L.stands((0, 15, 25)); L.enemies(-1.2, 1.2, rows=2); L.fuel(0, 3, 4); L.coins(1.2, 3, True)

    L = new("Choices between two good gates: fire rate or range")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 8, RANGE_UP, 2); L.spikes(-1.4); L.fuel(0, 3, 5)
    L.pair(FORM_UP, 0, RATE_DOWN, 10); L.saw_move(0.0); L.stands((-1.2, 12, 15))
    L.pair(RANGE_UP, 2, RATE_UP, 6); L.fan(-0.8, M_FAN_L); L.enemies(1.2, rows=3); L.fuel(-1.2, 3, 5)
    L.pair(ASSIST, 0, FORM_DOWN, 0); L.walls(-1.1, 1.1); L.coins(0, 3, True)

    L = new("Form ladder: three form-up gates, each guarded by hazards")
    L.fuel(0, 3, 3); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.spikes(0.0); L.spike_move(0.4)
    L.pair(FORM_UP, 0, FORM_DOWN, 0); L.saw(-1.2, 1.2); L.enemies(0.0, rows=2); L.stands((-1.2, 12, 15))
    L.pair(RATE_UP, 7, RATE_DOWN, 9); L.fan(0.8, M_FAN_R); L.walls(-1.0); L.fuel(1.2, 3, 5)
    L.pair(FORM_UP, 0, FORM_DOWN, 0); L.saw_move(0.0); L.coins(-1.2, 4, True)

    L = new("Sliders: SpikeMove and SawMove in every combination")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 7, RATE_DOWN, 7); L.spike_move(0.0); L.saw_move(0.2)
    L.spike_move(0.4); L.fuel(1.3, 3, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.saw_move(0.0)
    L.spike_move(-0.4); L.saw_move(-0.2); L.stands((1.2, 12, 20)); L.pair(RANGE_UP, 2, RANGE_DOWN, 3)
    L.spike_move(0.0); L.saw_move(0.2); L.fuel(-1.3, 3, 5); L.enemies(-1.2, rows=2); L.coins(0, 4)

    L = new("Enemy horde: long enemy columns reward a wide, fast volley")
    L.fuel(0, 3, 4); L.pair(TRIPLE, 0, RANGE_DOWN, 3); L.pair(RATE_UP, 8, RATE_DOWN, 8)
    L.enemies(-1.2, 1.2, rows=3); L.gap(2); L.fuel(0, 3, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0)
    L.enemies(-1.2, 1.2, rows=4); L.walls(0.0); L.stands((-1.2, 12, 20), (1.2, 12, "c5"))
    L.pair(ASSIST, 0, RATE_DOWN, 8); L.enemies(0.0, 1.2, rows=3); L.fuel(-1.2, 3, 5); L.coins(0, 3, True)

    L = new("Long haul: a long track mixing everything, with few pickups between hazards")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 7, RATE_DOWN, 9); L.spikes(1.4); L.saw(-1.0); L.fan(0.8, M_FAN_R)
    L.walls(-1.1, 1.1); L.fuel(0, 3, 5); L.pair(RANGE_UP, 2, RANGE_DOWN, 3); L.spike_move(0.0)
    L.saw_move(0.2); L.enemies(-1.2, 0.0, rows=2); L.stands((1.2, 12, 15)); L.pair(FORM_UP, 0, FORM_DOWN, 0)
    L.fan(-0.8, M_FAN_L); L.walls(1.0); L.spikes(-1.4); L.fuel(1.2, 3, 5); L.pair(ASSIST, 0, RATE_DOWN, 8)
    L.saw(-1.2, 1.2); L.enemies(0.0, rows=3); L.fuel(-1.2, 2, 5); L.coins(0, 4, True)

    L = new("Traps beside prizes: the bad gate sits next to the best fuel")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 8, FORM_DOWN, 0); L.fuel(0, 2, 6); L.spikes(0.0)
    L.pair(FORM_UP, 0, RATE_DOWN, 12); L.saw_move(-0.2); L.stands((1.2, 14, 20)); L.pair(RANGE_UP, 3, FORM_DOWN, 0)
    L.fan(0.8, M_FAN_L); L.enemies(-1.2, rows=3); L.fuel(-1.2, 3, 6); L.pair(TRIPLE, 0, RANGE_DOWN, 4)
    L.walls(-1.1, 1.1); L.stands((-1.2, 15, "c5"), (1.2, 15, 20)); L.coins(0, 4, True)

    L = new("Fast lanes: lanes switch every few metres")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 8, RATE_DOWN, 8)
    for lane in (-1.4, 1.4, 0.0, -1.4, 1.4):
        L.spikes(lane)
    L.fuel(1.3, 3, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.saw(-1.2, 1.2); L.fan(0.8, M_FAN_R)
    L.fan(-0.8, M_FAN_L); L.walls(0.0); L.spike_move(0.4); L.stands((-1.2, 14, 20))
    L.pair(RANGE_UP, 3, RANGE_DOWN, 3); L.saw_move(0.0); L.enemies(-1.2, rows=2); L.fuel(-1.2, 3, 5)
    L.coins(0, 4, True)

    L = new("Fortress: stand walls and enemies guard the last form-up gate")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 8, RATE_DOWN, 10); L.pair(TRIPLE, 0, RANGE_DOWN, 3)
    L.stands((-1.2, 12, "c5"), (1.2, 12, 20)); L.enemies(-1.2, 1.2, rows=2); L.gap(2)
    L.walls(-1.1, 1.1); L.fuel(0, 3, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.stands((-1.2, 18, 25), (1.2, 18, 25))
    L.saw_move(0.0); L.fan(-0.8, M_FAN_R); L.enemies(0.0, 1.2, rows=3); L.pair(ASSIST, 0, RATE_DOWN, 10)
    L.spikes(1.4); L.fuel(1.2, 3, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.coins(0, 4, True)

    L = new("Endurance: every hazard kind at full density, few pickups")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 8, RATE_DOWN, 10); L.spikes(0.0); L.spike_move(0.4); L.saw(-1.2, 1.2)
    L.fuel(0, 3, 5); L.pair(RANGE_UP, 3, RANGE_DOWN, 3); L.saw_move(0.0); L.fan(-0.8, M_FAN_L)
    L.walls(-1.1, 1.1); L.enemies(0.0, rows=3); L.stands((-1.2, 15, 20)); L.pair(FORM_UP, 0, FORM_DOWN, 0)
    L.spikes(-1.4); L.spike_move(-0.4); L.fan(0.8, M_FAN_R); L.walls(-1.0); L.enemies(1.2, rows=3)
    L.fuel(-1.2, 3, 5); L.pair(TRIPLE, 0, RANGE_DOWN, 4); L.saw_move(0.2); L.saw(-1.2, 1.2)
    L.stands((-1.2, 18, 25), (1.2, 18, "c5")); L.pair(ASSIST, 0, FORM_DOWN, 0); L.walls(0.0); L.fuel(1.2, 2, 5)
    L.coins(0, 4, True)

    L = new("Finale: the hardest mix; a perfect run reaches the top form")
    L.fuel(0, 3, 4); L.pair(RATE_UP, 9, RATE_DOWN, 12); L.spikes(1.4); L.saw_move(-0.2); L.fan(0.8, M_FAN_L)
    L.enemies(-1.2, 0.0, rows=3); L.fuel(0, 3, 5); L.pair(FORM_UP, 0, FORM_DOWN, 0); L.walls(-1.1, 1.1)
    L.spike_move(0.0); L.saw(-1.2, 1.2); L.stands((0, 18, 25)); L.pair(TRIPLE, 0, RANGE_DOWN, 4)
    L.fan(-0.8, M_FAN_R); L.spikes(-1.4); L.enemies(0.0, 1.2, rows=3); L.walls(1.0); L.fuel(-1.2, 3, 5)
    L.pair(RANGE_UP, 3, RANGE_DOWN, 4); L.spike_move(0.4); L.saw_move(0.0); L.stands((-1.2, 20, 30), (1.2, 20, "c5"))
    L.pair(FORM_UP, 0, FORM_DOWN, 0); L.walls(0.0); L.enemies(-1.2, 1.2, rows=2); L.coins(0, 4, True)

    result = []
    for i, lv in enumerate(levels):
        # Runs grow from 20 s to 60 s: distance 60 to 180.
        target = 60 + 5 * round(i * 120 / (len(levels) - 1) / 5)
        if i > 0 and i % 3 == 1:  # every third level is a shorter breather
            target -= 25
        if i > 0:
            lv.fill(target, i)
        for hazard, lane in CLOSING.get(i, []):
            getattr(lv, hazard)(lane)
        result.append(lv.level(target))
    return result


def write(levels, path):
    # One prop per line: readable, and a changed prop is a one-line diff.
    out = ['{"levelList": [']
    for i, lv in enumerate(levels):
        head = {k: lv[k] for k in ("note", "distance", "goal")}
        out.append("  " + json.dumps(head)[:-1] + ', "propList": [')
        for j, p in enumerate(lv["propList"]):
            out.append("    " + json.dumps(p) + ("," if j + 1 < len(lv["propList"]) else ""))
        out.append("  ]}" + ("," if i + 1 < len(levels) else ""))
    out.append("]}")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "LevelData", "LevelDataA.json")
    levels = build()
    write(levels, target)
    for i, lv in enumerate(levels):
        print(f"level {i:2d}: distance {lv['distance']:3d}, {len(lv['propList']):3d} props  {lv['note']}")
