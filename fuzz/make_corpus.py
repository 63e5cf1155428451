#!/usr/bin/env python3
"""Writes the committed seeds of the fuzzer into fuzz/corpus, each a short
sequence of operations in the input layout that fuzz_exports.cpp describes.

    fuzz/make_corpus.py
"""
import math
import os
import struct

NEW, ADOPT, FREE, REWRITE, POINT, NEAR, RIM, NUDGE, BOX = range(9)
SIERPINSKI, APOLLO = 1, 2
# How operations NEAR, RIM and BOX read their limit.
LIMIT, LAST_LIMIT_PLUS, LAST_COUNT_PLUS, SMALL = range(4)
INT32_MAX = 2**31 - 1
INT32_MIN = -2**31


def new(slot, formula=APOLLO):
    return struct.pack("<BBi", NEW, slot, formula)


def host_block(tag, version, size, radii, padding=0xE5):
    return struct.pack("<Bbb5B3d", tag, version, size, *([padding] * 5), *radii)


def adopt(slot, host_size, block=None, from_slot=None, formula=APOLLO):
    """Hands in the given 32 host bytes (placed against a no-access page, as
    many as the host size says) or the block of another slot."""
    source = 0 if from_slot is None else 1 | (from_slot << 1)
    return struct.pack("<BBiiB", ADOPT, slot, formula, host_size, source) + (block or bytes(32))


def free(slot, formula=APOLLO):
    return struct.pack("<BBi", FREE, slot, formula)


def rewrite(slot, radii):
    return struct.pack("<BB3d", REWRITE, slot, *radii)


def point(slot, formula, limit, x, y, mxcsr=0x1F80, x87=0x027F):
    return struct.pack("<BBiiddIH", POINT, slot, formula, limit, x, y, mxcsr, x87)


def near(slot, formula, dx, dy, shift=0, mode=LAST_LIMIT_PLUS, v=0):
    """The last point moved by dx and dy times 2^shift doubles."""
    return struct.pack("<BBBBibbB", NEAR, slot, formula, mode, v, dx, dy, shift)


def rim(slot, formula, back, which, where, dx=0, dy=0, mode=LAST_LIMIT_PLUS, v=0):
    """A point of a circle's rim (which 0-3), a tangency point (4-6) or a
    triangle's edge (0-2) of the last descent of the formula, `back` levels
    above its deepest, nudged by dx and dy doubles."""
    return struct.pack("<BBBBBHbbBi", RIM, slot, int(formula == APOLLO), back, which, where, dx, dy, mode, v)


def nudge(slot, d1, d2, d3, shift=0):
    return struct.pack("<BBbbbB", NUDGE, slot, d1, d2, d3, shift)


def box(slot, back, side, where, dx=0, dy=0, mode=LAST_LIMIT_PLUS, v=0):
    """A point of a side (0-3: left, right, lower, upper) of the thread's kept
    Apollo Circles box `back` boxes above the deepest, where / 0xFFFF of the
    way along it (0 and 0xFFFF its corners), nudged by dx and dy doubles."""
    return struct.pack("<BBBBHbbBi", BOX, slot, back, side, where, dx, dy, mode, v)


def rows_from_last(slot, columns, rows, shift):
    """The points of a window whose top left corner is the last point, row by
    row as a view's pixels come, 2^shift doubles apart: each a NEAR step from
    the one before."""
    steps = []
    for row in range(rows):
        if row:
            steps.append(near(slot, APOLLO, 1 - columns, -1, shift))
        steps += [near(slot, APOLLO, 1, 0, shift)] * (columns - 1)
    return b"".join(steps)


def ulp_neighbours(slot, formula):
    """The last point's neighbours 1 and 2 doubles away, each after the point."""
    return b"".join(near(slot, formula, dx, dy) + near(slot, formula, -dx, -dy)
                    for dx, dy in ((1, 0), (0, -2), (2, 2)))


def after_deep(formula, back, which, where, slot=0):
    """A rim or edge point of a figure of the deep point's descent and its
    neighbours 1 and 2 doubles to either side, each right after the deep
    point, so that each takes up the deep descent."""
    deep = point(slot, SIERPINSKI, 1000, *SIERPINSKI_DEEP) if formula == SIERPINSKI else \
        point(slot, APOLLO, 250, *APOLLO_DEEP)
    return b"".join(deep + rim(slot, formula, back, which, where, dx, dy)
                    for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 2), (0, -2)))


DEFAULT_HEADER = (1, 1, 32)
# 38 levels down a path through all three halves.
SIERPINSKI_DEEP = (-0.7779167916160077, -1.690781096985764)
# Inside the circle of radius 3.2e-9 that eighteen gaps lead to.
APOLLO_DEEP = (-0.036985331645101975, 0.09195348009873582)
NAN = math.nan
INF = math.inf

SEEDS = {
    "apollo_default_block": new(0) + point(0, APOLLO, 100, 0.252123, 0.139077),
    "apollo_adopted_radii": adopt(0, 32, host_block(0x77, 1, 32, (1.0, 0.5, 0.25)))
    + point(0, APOLLO, 100, -0.212877, 0.199077),
    "apollo_later_version_larger_size": adopt(0, 48, host_block(0x77, 2, 48, (NAN, -1.0, 0.0)))
    + point(0, APOLLO, 100, 0.109153, 0.055015),
    "apollo_negative_size_flags_set": adopt(0, INT32_MIN, host_block(1, -1, -56, (1e12, 1.0, 1e-12)))
    + point(0, APOLLO, 100, 0.0, 0.0, mxcsr=0x1FBF),
    "apollo_zero_radius_round_up": adopt(0, 32, host_block(1, 1, 32, (0.945, 0.0, 0.375)))
    + point(0, APOLLO, 100, 0.606885, -0.375911, mxcsr=0x5F80, x87=0x0A7F),
    # Descents that enter again a gap they entered before, with period 1, 2,
    # 2 and 3: the limit, at once, at the largest limit.
    "apollo_repeats_period_1": new(0)
    + rewrite(0, (7.105427410540561e-15, 1.000243187608259, 4.966907486601839e-91))
    + point(0, APOLLO, INT32_MAX, 0.0, 0.0, mxcsr=0x1FBF)
    + point(0, APOLLO, 1000, 0.0, 0.0),
    "apollo_repeats_period_2_one_tiny_radius": new(0)
    + rewrite(0, (0.945, 10.0, 1e-134))
    + point(0, APOLLO, INT32_MAX, 0.0, -4e-9)
    + point(0, APOLLO, 9, 0.0, -4e-9),
    "apollo_repeats_period_2_two_tiny_radii": new(0)
    + rewrite(0, (6.5452837511539393e-15, 1.9844303655390421e-68, 2.1288799628819572))
    + point(0, APOLLO, INT32_MAX, 0.0, -8.8817841970012523e-16)
    + point(0, APOLLO, 6, 0.0, -8.8817841970012523e-16),
    "apollo_repeats_period_3_huge_radii": new(0)
    + rewrite(0, (3.2467415262563273e89, 2.9468442494259637e90, 4.1550614484686394e33))
    + point(0, APOLLO, INT32_MAX, 1.8785844675468702e33, -9.5248794966374797e80)
    + point(0, APOLLO, 14, 1.8785844675468702e33, -9.5248794966374797e80),
    # Deeper than the harness runs the literal implementation: the limit is
    # folded to that depth.
    "apollo_cusp_of_circles_1_and_2": new(0) + point(0, APOLLO, INT32_MAX, -0.018114839553376227, -0.37591121055864779),
    # Host blocks that end where the host size says, short of 32 bytes.
    "apollo_short_host_blocks": b"".join(
        adopt(size % 4, size, host_block(0x77, 0, 90, (1.0, 0.5, 0.25))) + point(size % 4, APOLLO, 100, 0.0, 0.0)
        for size in (-1, 0, 1, 2, 3, 8, 16, 24, 31)),
    "apollo_short_host_block_later_version": adopt(0, 2, host_block(0x77, 2, 90, (1.0, 0.5, 0.25)))
    + adopt(1, 24, host_block(0x77, 2, 90, (1.0, 0.5, 0.25)))
    + point(1, APOLLO, 100, 0.109153, 0.055015),
    # Blocks handed back to be copied, rewritten, and freed in another order
    # than made; other formulas' Destructor frees nothing; a freed slot's
    # point has no block.
    "apollo_blocks_adopted_rewritten_freed": new(0)
    + rewrite(0, (1.0, 0.5, 0.25))
    + adopt(1, 32, from_slot=0)
    + free(0)
    + point(1, APOLLO, 250, -0.212877, 0.199077)
    + adopt(2, 48, from_slot=1)
    + free(2, formula=0)
    + rewrite(2, (0.945, 0.625, 0.375))
    + point(2, APOLLO, 250, 0.252123, 0.139077)
    + adopt(3, 16, from_slot=2)
    + free(1)
    + point(1, APOLLO, 250, 0.0, 0.0)
    + point(3, APOLLO, INT32_MAX, 10.0, 10.0),
    # Sequences that take up the thread's last descent: neighbours of a deep
    # point one and two doubles away, the rim of its circle and the points
    # where its gap's circles touch, limits that end inside the levels kept,
    # and radii moved by one double under the same block, or alternating
    # between two blocks.
    "apollo_deep_neighbours_and_rim": new(0)
    + point(0, APOLLO, 250, *APOLLO_DEEP)
    + ulp_neighbours(0, APOLLO)
    + rim(0, APOLLO, 0, 3, 0x1000)
    + rim(0, APOLLO, 0, 3, 0x5555, dx=1)
    + near(0, APOLLO, 0, -1)
    + rim(0, APOLLO, 0, 4, 0, dy=-1)
    + rim(0, APOLLO, 2, 5, 0, dx=2)
    + rim(0, APOLLO, 1, 0, 0xC000),
    "apollo_deep_then_rim_of_its_circle": new(0) + after_deep(APOLLO, 0, 3, 0x1000),
    "apollo_deep_then_rim_of_its_gap": new(0) + after_deep(APOLLO, 0, 1, 0x9000),
    "apollo_deep_then_rim_higher_up": new(0) + after_deep(APOLLO, 6, 3, 0x6000),
    "apollo_deep_limits_below_kept": new(0)
    + point(0, APOLLO, 250, *APOLLO_DEEP)
    + near(0, APOLLO, 1, 0, mode=LAST_COUNT_PLUS, v=-1)
    + near(0, APOLLO, -1, 0, mode=SMALL, v=8)
    + near(0, APOLLO, 0, 1, mode=LIMIT, v=250)
    + near(0, APOLLO, 0, 0, mode=LAST_COUNT_PLUS, v=-7)
    + near(0, APOLLO, 0, 0, mode=LIMIT, v=INT32_MAX)
    + rim(0, APOLLO, 0, 3, 0x2000, mode=LAST_COUNT_PLUS, v=-2),
    # The deep point at its own limit, and again at each limit below its
    # count, so that the descent ends at every level of the kept path.
    **{f"apollo_deep_then_limits_{low}_to_{low + 10}": new(0) + b"".join(
        point(0, APOLLO, 250, *APOLLO_DEEP) + near(0, APOLLO, 0, 0, mode=LIMIT, v=limit)
        for limit in range(low, low + 11)) for low in (4, 15, 26, 37)},
    **{f"sierpinski_deep_then_limits_{low}_to_{low + 11}": b"".join(
        point(0, SIERPINSKI, 1000, *SIERPINSKI_DEEP) + near(0, SIERPINSKI, 0, 0, mode=LIMIT, v=limit)
        for limit in range(low, low + 12)) for low in (1, 13, 25, 37, 49, 61)},
    "apollo_deep_radii_rewritten": new(0)
    + point(0, APOLLO, 250, *APOLLO_DEEP)
    + nudge(0, 1, 0, 0)
    + near(0, APOLLO, 1, 0)
    + nudge(0, -1, 0, -1)
    + near(0, APOLLO, -1, 0)
    + rewrite(0, (0.945, 0.625, 0.375))
    + near(0, APOLLO, 0, 0)
    + rewrite(0, (1.0, 0.5, 0.25))
    + near(0, APOLLO, 0, 0)
    + rim(0, APOLLO, 0, 3, 0x4000)
    + nudge(0, 0, 0, 1, shift=40)
    + near(0, APOLLO, 0, 1),
    # Deep points in row order, which build boxes below which the next
    # points' descents are taken up, then points on and one and two doubles
    # to either side of the boxes' sides and corners: the deepest box, boxes
    # above it, and limits that the kept depth below a box passes.
    "apollo_deep_rows_then_deepest_box_corners": new(0)
    + point(0, APOLLO, 250, *APOLLO_DEEP)
    + rows_from_last(0, 4, 3, 30)
    + b"".join(box(0, 0, side, where, dx, dy)
               for side, where, dx, dy in ((0, 0, -1, 0), (0, 0, 1, 1), (1, 0xFFFF, 2, 0), (1, 0xFFFF, -2, -1),
                                           (2, 0xFFFF, 0, -1), (3, 0, 0, 2), (3, 0, -1, -2), (2, 0x8000, 0, 1))),
    "apollo_deep_rows_then_box_sides_above": new(0)
    + point(0, APOLLO, 250, *APOLLO_DEEP)
    + rows_from_last(0, 4, 3, 24)
    + b"".join(box(0, back, side, 0x5555 * (back % 4), dx, dy)
               for back, side, dx, dy in ((1, 0, 1, 0), (2, 1, -1, 0), (3, 2, 0, 1), (4, 3, 0, -1), (6, 0, -2, 0),
                                          (8, 1, 2, 0), (12, 2, 0, -2), (16, 3, 0, 2), (0, 0, 0, 0))),
    "apollo_deep_rows_then_box_edges_below_the_limit": new(0)
    + point(0, APOLLO, 250, *APOLLO_DEEP)
    + rows_from_last(0, 4, 3, 30)
    + b"".join(box(0, back, side, 0x4000, dx, dy, mode=LAST_COUNT_PLUS, v=v)
               for back, side, dx, dy, v in ((0, 0, 1, 0, -1), (0, 1, -1, 0, -3), (1, 2, 0, 1, -6),
                                             (2, 3, 0, -1, -10), (3, 0, 1, 1, -15), (0, 1, -2, 0, 0),
                                             (4, 2, 0, 2, -20), (0, 3, 0, -2, -2))),
    "apollo_deep_two_blocks_alternating": new(0)
    + new(1)
    + rewrite(1, (1.0, 0.5, 0.25))
    + point(0, APOLLO, 250, *APOLLO_DEEP)
    + near(1, APOLLO, 1, 0)
    + near(0, APOLLO, 1, 0)
    + near(1, APOLLO, 0, 1)
    + point(0, SIERPINSKI, 1000, *SIERPINSKI_DEEP)
    + point(0, APOLLO, 250, *APOLLO_DEEP)
    + near(0, APOLLO, 2, 2),
    "sierpinski_deep_neighbours": point(0, SIERPINSKI, 1000, *SIERPINSKI_DEEP)
    + ulp_neighbours(0, SIERPINSKI)
    + near(0, SIERPINSKI, 1, 0, shift=20)
    + near(0, SIERPINSKI, 1, 0, mode=LAST_COUNT_PLUS, v=-1)
    + near(0, SIERPINSKI, 0, 0, mode=SMALL, v=4),
    "sierpinski_deep_then_left_edge": after_deep(SIERPINSKI, 0, 0, 0x4D00),
    "sierpinski_deep_then_right_edge": after_deep(SIERPINSKI, 3, 1, 0x8000),
    "sierpinski_deep_then_base": after_deep(SIERPINSKI, 12, 2, 0x3333),
    "sierpinski_deep_then_shallow_edge": after_deep(SIERPINSKI, 33, 0, 0x2222),
    # Deep points just above the base of the start triangle's top half, each
    # followed by a point of that base, or of a triangle a few levels below,
    # and the points one and two doubles above and below it.
    **{f"sierpinski_deep_near_{name}_then_base_of_the_top_half": b"".join(
        point(0, SIERPINSKI, 1000, *deep) + rim(0, SIERPINSKI, back, 2, 0x3000, 0, dy)
        for back in (255, 253, 250) for dy in (0, 1, 2, -1))
       for name, deep in (("its_middle", (2.0**-40, 2.0**-40)), ("its_right_half", (0.3, 1e-12)))},
    "four_circles_deep": point(0, 0, 100, 0.5, 0.5),
    "four_circles_overflow_unmasked": point(0, 0, 100, 1e308, 1e308, mxcsr=0x0000, x87=0x0240),
    "four_circles_round_down_x87_single": point(0, 0, INT32_MAX, 0.5, 0.5, mxcsr=0x3F80, x87=0x007F),
    "no_formula_negative_limit": new(0, formula=-1)
    + adopt(0, 32, host_block(1, 1, 32, (0.945, 0.625, 0.375)), formula=-1)
    + point(0, -1, -7, NAN, INF),
    "sierpinski_apex_divides_by_zero_unmasked": point(0, 1, 100, 0.0, 1.7320508075688772, mxcsr=0x0000, x87=0x0240),
    "sierpinski_largest_limit": point(0, 1, INT32_MAX, 1.9, -1.7),
    "sierpinski_subnormal_ftz_daz": point(0, 1, 2000, 5e-324, 1.732050807568876, mxcsr=0x9FC0),
}


def main():
    corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    for name in os.listdir(corpus):
        os.remove(os.path.join(corpus, name))
    for name, data in SEEDS.items():
        with open(os.path.join(corpus, name), "wb") as seed:
            seed.write(data)


if __name__ == "__main__":
    main()
