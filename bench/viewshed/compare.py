#!/usr/bin/env python3
"""The viewshed of a real DEM, `terrain viewshed` next to `gdal_viewshed` and next to the engine's
own line of sight asked cell by cell (`terrain viewshed --per-cell`), timed side by side in one
run.

The DEM is the USGS one that Debian ships with matplotlib's sample data
(jacksboro_fault_dem.npz, 403 x 344 samples), made here into
  - a theater: the demo installation of `terrain make-demo` with its field files replaced by the
    DEM's samples (90 m cells, a border of one cell on each side, since the engine answers the
    first and last rows of cells as 0; padded to whole tiles of 4 cells; no detail), so that the
    engine's full load builds the tile ranges and the sampling step of its line of sight;
  - a GeoTIFF of the same samples on the same grid for gdal_viewshed (flat earth: -cc 0).
The theater is also loaded as bare field files (`--fields`), whose load is shorter and whose line
of sight steps four times as far.
Usage: bench/viewshed/compare.py BUILD_DIR [WORK_DIR] [--runs N]
"""
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

NPZ = "/usr/share/matplotlib/mpl-data/sample_data/jacksboro_fault_dem.npz"
CELL = 90.0
TILE_CELLS = 4


def read_npy(data):
    assert data[:6] == b"\x93NUMPY"
    header_length = struct.unpack("<H", data[8:10])[0]
    header = data[10:10 + header_length].decode("latin1")
    shape = tuple(int(n) for n in re.search(r"'shape': \(([^)]*)\)", header).group(1).split(",") if n.strip())
    descr = re.search(r"'descr': '([^']*)'", header).group(1)
    assert descr == "<i2" and "'fortran_order': False" in header, header
    body = data[10 + header_length:]
    rows, columns = shape
    values = struct.unpack("<%dh" % (rows * columns), body[:2 * rows * columns])
    return [list(values[r * columns:(r + 1) * columns]) for r in range(rows)]


def write_theater_fields(directory, dem):
    rows, columns = len(dem), len(dem[0])
    width = -(-(columns + 2) // TILE_CELLS) * TILE_CELLS
    depth = -(-(rows + 2) // TILE_CELLS) * TILE_CELLS
    samples = []
    for j in range(depth):  # field row j holds DEM row rows - j (border and padding: the edge's)
        r = min(max(rows - j, 0), rows - 1)
        for i in range(width):
            c = min(max(i - 1, 0), columns - 1)
            samples.append(dem[r][c])
    with open(os.path.join(directory, "Demo.HFD"), "wb") as f:
        f.write(struct.pack("<iid", width, depth, CELL))
        f.write(struct.pack("<%dH" % len(samples), *samples))
    tiles = (width // TILE_CELLS) * (depth // TILE_CELLS)
    with open(os.path.join(directory, "Demo.TFD"), "wb") as f:
        f.write(struct.pack("<iid", width // TILE_CELLS, depth // TILE_CELLS, CELL * TILE_CELLS))
        f.write(struct.pack("<HHHHI", 1, 0, 0, 0, 0) * tiles)  # texture set 1, no detail
    return width, depth


def write_geotiff(path, dem):
    rows, columns = len(dem), len(dem[0])
    ascii_grid = path + ".asc"
    with open(ascii_grid, "w") as f:
        # Pixel (column c, row r from the top) is centred on world point (90 (c + 1), 90 (rows - r)).
        f.write("ncols %d\nnrows %d\nxllcorner %g\nyllcorner %g\ncellsize %g\n" % (columns, rows, CELL / 2, CELL / 2, CELL))
        for line in dem:
            f.write(" ".join(str(v) for v in line) + "\n")
    subprocess.run(["gdal_translate", "-q", "-ot", "Int16", "-of", "GTiff", ascii_grid, path], check=True)


def read_raster(path):
    text = path + ".txt.asc"
    subprocess.run(["gdal_translate", "-q", "-of", "AAIGrid", path, text], check=True)
    lines = open(text).read().split("\n")
    body = [line.split() for line in lines if line and not line[0].isalpha()]
    return [[int(float(v)) for v in line] for line in body]


def timed(command, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times), min(times)


def main():
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    runs = 7
    if "--runs" in sys.argv:
        runs = int(sys.argv[sys.argv.index("--runs") + 1])
        arguments.remove(str(runs))
    build = os.path.abspath(arguments[0])
    work = os.path.abspath(arguments[1]) if len(arguments) > 1 else tempfile.mkdtemp(prefix="viewshed-compare-")
    tool = os.path.join(build, "terrain")
    dem = read_npy(zipfile.ZipFile(NPZ).read("elevation.npy"))
    rows, columns = len(dem), len(dem[0])

    shutil.rmtree(os.path.join(work, "install"), ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    subprocess.run([tool, "make-demo", os.path.join(work, "install")], check=True, stdout=subprocess.DEVNULL)
    theater = os.path.join(work, "install", "theaters", "Demo")
    width, depth = write_theater_fields(theater, dem)
    geotiff = os.path.join(work, "dem.tif")
    write_geotiff(geotiff, dem)

    for r0, c0, above in [(rows // 2, columns // 2, 10.0), (rows // 4, 3 * columns // 4, 100.0)]:
        scenario(tool, work, dem, width, depth, geotiff, r0, c0, above, runs)


def scenario(tool, work, dem, width, depth, geotiff, r0, c0, above, runs):
    rows, columns = len(dem), len(dem[0])
    # The observer `above` the DEM's sample (r0, c0); every cell within range.
    ox, oy = CELL * (c0 + 1), CELL * (rows - r0)
    target = 1.0
    oz = dem[r0][c0] + above
    radius = 50000.0
    # The theater (full load: sampling step of 16 detail cells a tile side) and its field files
    # loaded bare (4).
    sources = {
        "theater": ["--theater", "demo", "--catalogue", os.path.join(work, "install", "catalogue"), "--theaters",
                    os.path.join(work, "install", "theaters")],
        "fields": ["--fields", os.path.join(work, "install", "theaters", "Demo", "Demo")],
    }
    observer = ["--observer", "%g,%g,%g" % (ox, oy, oz), "--radius", "%g" % radius, "--target-height", "%g" % target]
    out = lambda name: os.path.join(work, name + ".tif")
    commands = []
    for kind, source in sources.items():
        sweep = [tool, "viewshed"] + source + observer
        commands += [("%s: terrain height (the load alone)" % kind, [tool, "height", "%g" % ox, "%g" % oy] + source),
                     ("%s: terrain viewshed" % kind, sweep + ["--out", out(kind)]),
                     ("%s: terrain viewshed --threads 1" % kind, sweep + ["--threads", "1", "--out", out(kind + "-1")]),
                     ("%s: terrain viewshed --per-cell" % kind, sweep + ["--per-cell", "--out", out(kind + "-per-cell")])]
    commands.append(("gdal_viewshed", ["gdal_viewshed", "-q", "-ox", "%g" % ox, "-oy", "%g" % oy, "-oz", "%g" % above,
                                       "-tz", "%g" % target, "-md", "%g" % radius, "-cc", "0", geotiff, out("gdal")]))
    summaries = {kind: subprocess.run([tool, "viewshed"] + source + observer + ["--json", "--out", out(kind)],
                                      check=True, capture_output=True, text=True).stdout.strip()
                 for kind, source in sources.items()}

    # Side by side, one after the other, so that the machine's load falls on all alike.
    results = {}
    for name, command in commands:
        results[name] = timed(command, runs if "per-cell" not in name else max(1, runs // 3))
    theirs = read_raster(out("gdal"))

    # The DEM's pixels: field (c + 1, rows - r), which the GeoTIFFs hold at row depth - 1 - j.
    def field(raster, r, c):
        return raster[depth - 1 - (rows - r)][c + 1]
    dem_cells = [(r, c) for r in range(rows) for c in range(columns)]
    cells = len(dem_cells)

    print("DEM %d x %d samples of %g m (fields %d x %d), observer (%g, %g) %g m above the ground, target %g m" %
          (columns, rows, CELL, width, depth, ox, oy, above, target))
    for name, (median, best) in results.items():
        print("%-42s median %7.1f ms, best %7.1f ms" % (name, 1000 * median, 1000 * best))
    for kind in sources:
        mine, exact = read_raster(out(kind)), read_raster(out(kind + "-per-cell"))
        agree = sum(1 for r, c in dem_cells if field(mine, r, c) == field(exact, r, c))
        visible = sum(1 for r, c in dem_cells if field(exact, r, c) == 255)
        gdal_agree = sum(1 for r, c in dem_cells if theirs[r][c] == field(exact, r, c))
        only_engine = sum(1 for r, c in dem_cells if field(exact, r, c) == 255 and theirs[r][c] == 0)
        only_gdal = sum(1 for r, c in dem_cells if field(exact, r, c) == 0 and theirs[r][c] == 255)

        # Where gdal_viewshed differs: on the edge of what the engine sees (a cell with a
        # neighbour the engine answers otherwise), or inside a region.
        def on_edge(r, c):
            here = field(exact, r, c)
            return any(field(exact, rr, cc) != here for rr in range(max(r - 1, 0), min(r + 2, rows))
                       for cc in range(max(c - 1, 0), min(c + 2, columns)))
        differing = [(r, c) for r, c in dem_cells if theirs[r][c] != field(exact, r, c)]
        edge = sum(1 for r, c in differing if on_edge(r, c))
        ratio = results["%s: terrain viewshed" % kind][0] / results["gdal_viewshed"][0]
        print("%s: summary %s" % (kind, summaries[kind]))
        print("%s: terrain viewshed / gdal_viewshed (medians) %.2f" % (kind, ratio))
        print("%s: visible by the per-cell line of sight: %d of %d cells (%.1f %%)" %
              (kind, visible, cells, 100.0 * visible / cells))
        print("%s: the sweep agrees with the per-cell line of sight on %d of %d cells (%.3f %%)" %
              (kind, agree, cells, 100.0 * agree / cells))
        print("%s: gdal_viewshed agrees with it on %d of %d cells (%.2f %%); visible only to the engine %d, "
              "only to gdal_viewshed %d; %d of the %d differing cells (%.1f %%) lie on the edge of a region the "
              "engine sees or does not see" % (kind, gdal_agree, cells, 100.0 * gdal_agree / cells, only_engine,
                                               only_gdal, edge, len(differing), 100.0 * edge / max(len(differing), 1)))
    print("load average: %s" % open("/proc/loadavg").read().strip())


if __name__ == "__main__":
    main()
