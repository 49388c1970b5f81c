#!/usr/bin/env python3
"""Builds the damaged ".ivm" files of the document reader's tests from new.ivm.

new.ivm is the file `junctiometer-cli new -o new.ivm` writes (44637 bytes: two
data and two fit columns of 51 points). Each damaged file changes one thing;
core/tests/doc_file_test.cpp lists what the reader must say about each.

classic_fit.ivm is a whole document as new documents were written before the
fit record had a model choice (model 81, four parameters): it opens with the
classic one-diode fit.

Run from this folder: python3 make_corpus.py
"""

import struct

N = 51                      # points per column in new.ivm
COL = 304 + 9 * N           # bytes of one stored column
DATA_MARKER = 4593
DATA_V = 4625               # data voltage column header
DATA_I = DATA_V + COL
FITCOL_MARKER = 5233 + 18 * N
STATS_MARKER = 5873 + 36 * N
FITREP_MARKER = 6113 + 36 * N
PLOT_MARKER = 7121 + 36 * N
GRAPH = PLOT_MARKER + 32
END_MARKER = 42769 + 36 * N

base = open("new.ivm", "rb").read()
assert len(base) == 42801 + 36 * N


def utf16(text, units):
    raw = text.encode("utf-16-le")
    assert len(raw) <= 2 * units
    return raw + b"\0" * (2 * units - len(raw))


def patched(*changes):
    data = bytearray(base)
    for offset, raw in changes:
        data[offset:offset + len(raw)] = raw
    return bytes(data)


def i32(value):
    return struct.pack("<i", value)


def f64(value):
    return struct.pack("<d", value)


files = {
    # administration block
    "version_3000.ivm": patched((0, i32(0x3000))),
    "version_2fff.ivm": patched((0, i32(0x2FFF))),
    "software_upper_case.ivm": patched((4, utf16("JUNCTIOMETER", 64))),
    "software_other.ivm": patched((4, utf16("Junctiometer 2", 64))),
    "description_other.ivm": patched((132, utf16("Another program.", 256))),
    "credit_other.ivm": patched((644, utf16("Someone else.", 256))),
    "reserved_text_set.ivm": patched((1412, utf16("x", 256))),
    "marker_adm_wrong.ivm": patched((1924, utf16("KovraDoc_ADX", 16))),
    "doc_number_0.ivm": patched((1956, i32(0))),
    "reserved_negative.ivm": patched((4520, i32(-1))),
    "next_id_0.ivm": patched((4581, i32(0))),
    "data_count_1.ivm": patched((4585, i32(1))),
    "fit_count_3.ivm": patched((4589, i32(3))),
    # fields without terminators: cut to their fields, accepted
    "unterminated_texts.ivm": patched(
        (1156, ("d" * 64).encode("utf-16-le")),
        (2472, ("n" * 1024).encode("utf-16-le")),
        (DATA_V + 54, ("L" * 32).encode("utf-16-le"))),
    # section markers
    "marker_data_wrong.ivm": patched((DATA_MARKER, utf16("KovraDoc_DAT", 16))),
    "marker_fitcol_wrong.ivm": patched((FITCOL_MARKER, utf16("KovraDoc_FitCo", 16))),
    "marker_stats_wrong.ivm": patched((STATS_MARKER, utf16("KovraDoc_Stats", 16))),
    "marker_fitrep_wrong.ivm": patched((FITREP_MARKER, utf16("KovraDoc_FitRe", 16))),
    "marker_plot_wrong.ivm": patched((PLOT_MARKER, utf16("KovraDoc_PLOX", 16))),
    "marker_end_wrong.ivm": patched((END_MARKER, utf16("KovraDoc_EN", 16))),
    # other letter case and bytes after the terminator: accepted
    "marker_case.ivm": patched((DATA_MARKER, utf16("kovradoc_data", 16)[:28] + b"\x01\x02\x03\x04")),
    # column headers
    "column_count_0.ivm": patched((DATA_V + 280, i32(0))),
    "column_count_8193.ivm": patched((DATA_I + 280, i32(8193))),
    "column_format_s.ivm": patched((DATA_V + 118, utf16("%s", 16))),
    "column_format_empty.ivm": patched((DATA_I + 118, utf16("", 16))),
    "column_id_0.ivm": patched((DATA_V, i32(0))),
    "column_link_negative.ivm": patched((DATA_I + 4, i32(-2))),
    "column_values_nan.ivm": patched((DATA_V + 304, f64(float("nan"))),
                                     (DATA_V + 312, f64(float("inf")))),
    # widths and precisions of 10 or more digits: a valid form, accepted
    "column_format_wide.ivm": patched((DATA_V + 118, utf16("%99999999999999f", 16))),
    "column_format_precise.ivm": patched((DATA_I + 118, utf16("%.9999999999999f", 16))),
    # the graph record
    "plot_counts_200.ivm": patched(*[(GRAPH + off, i32(200)) for off in
                                     (5576, 5580, 17616, 17620, 19672, 30048, 31080, 31984)],
                                   (GRAPH + 35604, i32(200000))),
    "plot_invalid_mark.ivm": patched((GRAPH + 35088, i32(1))),
    "plot_axis_range_empty.ivm": patched((GRAPH + 776 + 8, f64(1.0)), (GRAPH + 776 + 16, f64(1.0))),
    # the smallest font size for every axis title (axis a's title font size at 1436 + 944 a)
    "plot_title_font_min.ivm": patched(*[(GRAPH + 1436 + 944 * a, i32(-2**31)) for a in range(4)]),
    # truncated and padded files
    "truncated_37539.ivm": base[:37539],
    "truncated_37540.ivm": base[:37540],
    "truncated_in_end.ivm": base[:END_MARKER + 10],
    "trailing_bytes.ivm": base + b"\0" * 100,
}

for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
print(f"{len(files)} files written")
