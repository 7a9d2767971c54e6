#!/usr/bin/env python3
"""The opening lines for games FIRST+1..GAMES of a match.sh match, in order.

    match-openings.py OPENINGS.pgn FIRST GAMES > LINES.pgn

Games 2k-1 and 2k (counting from 1) both get line k of OPENINGS.pgn, so each
line is played twice with colours reversed; after the last line the first
comes again. The lines are copied as they stand (tags and moves).
"""
import sys


def split_games(text):
    """The games of a PGN text: each from its first tag line to the next."""
    games, current, in_moves = [], [], False
    for line in text.splitlines():
        if line.startswith('[') and in_moves:
            games.append(current)
            current, in_moves = [], False
        if line.strip() and not line.startswith('[') and not line.startswith('%'):
            in_moves = True
        current.append(line)
    if in_moves:
        games.append(current)
    return ['\n'.join(g).strip() + '\n' for g in games]


def main(argv):
    if len(argv) != 4 or not argv[2].isdigit() or not argv[3].isdigit():
        sys.exit('usage: match-openings.py OPENINGS.pgn FIRST GAMES')
    try:
        with open(argv[1], encoding='utf-8', errors='replace') as f:
            games = split_games(f.read())
    except OSError as e:
        sys.exit(f'match-openings.py: {e}')
    if not games:
        sys.exit(f'match-openings.py: no games in {argv[1]}')
    for i in range(int(argv[2]), int(argv[3])):
        sys.stdout.write(games[(i // 2) % len(games)] + '\n')


if __name__ == '__main__':
    main(sys.argv)
