"""Golden records of the perimeter line, perimeter zone and goods-lost pages
of the simulated SDK device (ParamTypes 566, 703, 568): what each page reads
and what a set must send after the parameter tests' change to what they
read. Layout of CASES as in sdk_params_detection.
"""
from .sdk_params_detection import (ZERO_SEGMENT, case, edit, pattern, put, read, resent, settle_each_value,
                                   settle_segments)


# ---- IvaPerimeterRule, 424 bytes (566 and 703) ------------------------------

def perimeter(ch, defaults=False, seed=0):
    """Line 0 (10, -5, 20, 30) reads as stored, line 1 (-2, 3, 4, 5) as zeros;
    "AIChannel" 0xFF (reads -1); "RuleType" 3 + ch (0 for defaults);
    "LineTwoWay" 1."""
    b = pattern(424, seed + ch + (100 if defaults else 0))
    put(b, '4h', 32, 10, -5, 20, 30)
    put(b, '4h', 40, -2, 3, 4, 5)
    put(b, 'b', 30, -1)
    put(b, 'B', 25, 0 if defaults else 3 + ch)
    put(b, 'B', 26, 1)
    return b


def perimeter_after(records):
    """Element 0: "RuleLine" cut to three entries (1, 2, 3, 4), (5, 6, 7, 8),
    (-9, 10, 11, 12): lines 3 to 31 keep the stored bytes, negative or not;
    "RuleType" 6, "AIChannel" 2."""
    def change(j, b):
        if j == 0:
            put(b, '12h', 32, 1, 2, 3, 4, 5, 6, 7, 8, -9, 10, 11, 12)
            put(b, 'B', 25, 6)
            put(b, 'b', 30, 2)
        else:
            settle_segments(b, 32, 32)
    return resent(records, 424, change)


# ---- IvaGoodsRule, 432 bytes (568) ------------------------------------------

def goods(ch, defaults=False):
    """Rect 0 (10, -5, 20, 30) reads (10, 0, 20, 30); "AIChannel" 0xFF;
    "RuleRectEnable" 1, 0, 1, 0, ...; "DetonateTime" 30 + ch (5 for
    defaults)."""
    b = pattern(432, 200 + ch + (100 if defaults else 0))
    put(b, '4h', 40, 10, -5, 20, 30)
    put(b, 'b', 29, -1)
    put(b, '8B', 32, 1, 0, 1, 0, 1, 0, 1, 0)
    put(b, 'B', 428, 5 if defaults else 30 + ch)
    return b


def goods_after(records):
    """Element 0: "RuleRect" cut to three entries (1, 2, 3, 4), (5, 6, 7, 8),
    (9, 10, 11, 12), rects 3 to 31 kept as stored; "RuleRectEnable" [0, 1]
    (entries 2 to 7 kept); "DetonateTime" 60."""
    def change(j, b):
        if j == 0:
            put(b, '12h', 40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)
            put(b, '2B', 32, 0, 1)
            put(b, 'B', 428, 60)
        else:
            settle_each_value(b, 40, 32)
    return resent(records, 432, change)


_LINES = [{'x1': 1, 'y1': 2, 'x2': 3, 'y2': 4}, {'x1': 5, 'y1': 6, 'x2': 7, 'y2': 8}]
_PERIMETER_READS = [read(0, 'RuleLine', {'x1': 10, 'y1': -5, 'x2': 20, 'y2': 30}, 0), read(0, 'RuleLine', ZERO_SEGMENT, 1),
                    read(0, 'AIChannel', -1), read(1, 'RuleType', 4), read(0, 'LineTwoWay', 1), read(2, 'ch', 2)]
_PERIMETER_CHANGE = [edit(0, 'RuleLine', _LINES + [{'x1': -9, 'y1': 10, 'x2': 11, 'y2': 12}],
                          reads_as=_LINES + [ZERO_SEGMENT]), edit(0, 'RuleType', 6),
                     edit(0, 'AIChannel', 2)]

CASES = {
    'perimeter_line': case(566, lambda ch, d=False: perimeter(ch, d, 0), perimeter_after, 3,
                           _PERIMETER_READS, [read(0, 'RuleType', 0)], _PERIMETER_CHANGE),
    'perimeter_zone': case(703, lambda ch, d=False: perimeter(ch, d, 50), perimeter_after, 3,
                           _PERIMETER_READS, [read(2, 'RuleType', 0)], _PERIMETER_CHANGE),
    'perimeter_goods': case(
        568, goods, goods_after, 2,
        [read(0, 'RuleRect', {'x1': 10, 'y1': 0, 'x2': 20, 'y2': 30}, 0), read(0, 'AIChannel', -1),
         read(0, 'RuleRectEnable', [1, 0, 1, 0, 1, 0, 1, 0]), read(1, 'DetonateTime', 31)],
        [read(0, 'DetonateTime', 5)],
        [edit(0, 'RuleRect', _LINES + [{'x1': 9, 'y1': 10, 'x2': 11, 'y2': 12}]), edit(0, 'RuleRectEnable', [0, 1]),
         edit(0, 'DetonateTime', 60)]),
}
