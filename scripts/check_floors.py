#!/usr/bin/env python3
"""The floors of scripts/floors.txt, checked over the include lines of the
engine: prints every include that goes up a floor or sideways into another
room of the same floor, and exits 1 when there is one. The build refuses such calls
(cmake/floors.cmake); this finds the includes of types, inline functions,
templates, constants and macros, which the linker never sees."""
import os, re, sys

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
floors = [l.split() for l in open('scripts/floors.txt') if l.strip() and not l.startswith('#')]
floor_of = {room: i for i, rooms in enumerate(floors) for room in rooms}

def room_of(path):
    parts = path.split('/')
    for n in (2, 1):
        room = '/'.join(parts[:n])
        if len(parts) > n and room in floor_of:
            return room
    return None

include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
hits = []
for top in sorted({r.split('/')[0] for r in floor_of}):
    for folder, _, files in os.walk(top):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp', '.inc')):
                continue
            path = os.path.join(folder, name)
            room = room_of(path)
            for number, line in enumerate(open(path, encoding='utf-8', errors='replace'), 1):
                m = include.match(line)
                target = m and room_of(m.group(1))
                if not target or target == room:
                    continue
                if floor_of[target] < floor_of[room]:
                    continue
                way = 'up' if floor_of[target] > floor_of[room] else 'sideways'
                hits.append(f'{path}:{number}: {way} from {room} to {target}: {line.strip()}')
print('\n'.join(hits))
sys.exit(1 if hits else 0)
