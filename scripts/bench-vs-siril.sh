#!/usr/bin/env bash
# Our stacking road beside Siril on the same frames: a measuring script, not a test.
#
#   scripts/bench-vs-siril.sh [-b build folder] [-w work folder] [-k] N
#
#   N   frames (at least 3) of 6000 x 4000 pixels, made with numpy and astropy: a star field
#       shifted by up to 20 px (sub-pixel) and rotated by up to 0.3 degrees per frame, sky noise,
#       fixed and per-frame hot pixels, a satellite trail in every twentieth frame (from the
#       third); the first frame is the reference. truth.txt beside them holds each frame's shift
#       and rotation.
#   -b  build folder holding bench/orv_bench (default build; built with ninja when missing)
#   -w  work folder (default /tmp/orv-vs-siril-N), emptied first
#   -k  keep the frames and the results
#
# Then three rounds, alternately: our road benchmark (bench/stacking_road_bench.cpp through
# ORV_ROAD_DIR: registration and sigma-clipped stacking through an image window, timed by the
# benchmark) and siril-cli (link, register, stack ... rej 3 3 -nonorm; the whole run timed).
# Printed per round and as medians: both times, the ratio ours / Siril, the peak resident
# memory (ours from the benchmark, reset after start-up; Siril's whole process) and each
# registration's RMS error against the known shifts over an 11 x 11 grid on the frame.
#
# Siril comes from Debian (package siril, with siril-cli), installed here when missing, as are
# python3-numpy and python3-astropy; this needs root or sudo.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
work=
keep=0
while [ $# -gt 0 ]; do
  case $1 in
  -b) build=$(realpath "$2"); shift 2 ;;
  -w) work=$2; shift 2 ;;
  -k) keep=1; shift ;;
  -h | --help) sed -n '2,23p' "$0"; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) break ;;
  esac
done
if [ $# -ne 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 3 ]; then
  echo "usage: $0 [-b build] [-w work] [-k] N   (N >= 3 frames)" >&2
  exit 2
fi
n=$1
work=${work:-/tmp/orv-vs-siril-$n}

# Debian's Python, the one its numpy and astropy packages belong to.
py=/usr/bin/python3
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
missing=()
command -v siril-cli >/dev/null || missing+=(siril)
$py -c 'import numpy' 2>/dev/null || missing+=(python3-numpy)
$py -c 'import astropy' 2>/dev/null || missing+=(python3-astropy)
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing from Debian: ${missing[*]}"
  apt_log=$(mktemp)
  if ! { as_root apt-get update -qq &&
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"; } >"$apt_log" 2>&1; then
    tail -20 "$apt_log" >&2
    exit 1
  fi
  rm -f "$apt_log"
fi

bench=$build/bench/orv_bench
if [ ! -x "$bench" ]; then
  echo "== building orv_bench in $build"
  ninja -C "$build" -j 2 orv_bench
fi

rm -rf "$work"
mkdir -p "$work/frames" "$work/siril"
trap '[ $keep -eq 1 ] || rm -rf "$work"' EXIT

echo "== making $n frames in $work/frames"
$py - "$n" "$work/frames" <<'EOF'
import math, os, sys
import numpy as np
from astropy.io import fits

n, out = int(sys.argv[1]), sys.argv[2]
W, H = 6000, 4000
CX, CY = W // 2, H // 2            # the centre the truth's rotation turns about
rng = np.random.default_rng(5)
stars = 2500
sx, sy = rng.uniform(20, W - 21, stars), rng.uniform(20, H - 21, stars)
amp = 1500 + 30000 * rng.uniform(0, 1, stars) ** 3
w = 3.2 / 1.66511                  # FWHM 3.2 px: exp(-r^2 / w^2)
hot_x, hot_y = rng.integers(2, W - 2, 3000), rng.integers(2, H - 2, 3000)
hot_v = rng.uniform(3000, 23000, 3000)
r = 8
ox, oy = np.meshgrid(np.arange(-r, r + 1), np.arange(-r, r + 1))
with open(os.path.join(out, "truth.txt"), "w") as truth:
    for k in range(n):
        dx = dy = a = 0.0
        if k > 0:
            dx, dy = rng.uniform(-20, 20, 2)
            a = math.radians(rng.uniform(-0.3, 0.3))
        truth.write(f"{dx:.6f} {dy:.6f} {a:.9f}\n")
        # Reference -> frame: rotation about the centre, then the shift.
        c, s = math.cos(a), math.sin(a)
        x, y = sx - CX, sy - CY
        fx, fy = c * x - s * y + dx + CX, s * x + c * y + dy + CY
        img = np.full((H, W), 900.0, np.float32)
        X = np.rint(fx)[:, None, None] + ox
        Y = np.rint(fy)[:, None, None] + oy
        v = amp[:, None, None] * np.exp(-((X - fx[:, None, None]) ** 2 +
                                           (Y - fy[:, None, None]) ** 2) / (w * w))
        inside = (X >= 0) & (X < W) & (Y >= 0) & (Y < H)
        flat = (Y[inside] * W + X[inside]).astype(np.int64)
        img += np.bincount(flat, v[inside], minlength=W * H).reshape(H, W).astype(np.float32)
        img += rng.standard_normal((H, W), np.float32) * np.sqrt(img + 40.0)
        img += 240.0                                   # bias and dark current
        img[hot_y, hot_x] += hot_v                     # the sensor's hot pixels
        img[rng.integers(2, H - 2, 150), rng.integers(2, W - 2, 150)] = 60000
        if k % 20 == 2:                                # a satellite trail
            y0, y1 = rng.uniform(2, H - 3, 2)
            xs = np.arange(W)
            ys = (y0 + (y1 - y0) * xs / W).astype(np.int64)
            for d in (-1, 0, 1):
                img[np.clip(ys + d, 0, H - 1), xs] += 12000
        data = np.clip(np.rint(img), 0, 65535).astype(np.uint16)
        fits.PrimaryHDU(data).writeto(os.path.join(out, f"light{k}.fits"), overwrite=True)
        print(f"  light{k}.fits  dx {dx:+8.3f}  dy {dy:+8.3f}  rotation {math.degrees(a):+.3f} deg",
              flush=True)
EOF

# Runs a command, then prints "<wall seconds> <peak resident kB of the process tree's largest>".
measure() {
  $py - "$@" <<'EOF'
import resource, subprocess, sys, time
t = time.monotonic()
rc = subprocess.call(sys.argv[1:], stdout=sys.stderr)
wall = time.monotonic() - t
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"{wall:.2f} {peak} {rc}")
EOF
}

run_ours() {
  local log=$work/ours-$1.json
  ORV_ROAD_DIR=$work/frames QT_QPA_PLATFORM=offscreen measure "$bench" \
    --benchmark_filter='^BM_StackingRoad/' --benchmark_format=json --benchmark_out="$log" \
    >/dev/null 2>>"$work/ours.log"
  $py - "$log" <<'EOF'
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
if b.get("error_occurred"):
    sys.exit("our benchmark failed: " + b.get("error_message", "?"))
print(f'{b["total s"]:.2f} {b["peak GB"]:.3f} {b["reg rms px"]:.4f} {b["aligned"]:.0f}')
EOF
}

run_siril() {
  local dir=$work/siril/run$1
  mkdir -p "$dir/in"
  # Zero-padded names, so Siril's frame order is ours.
  for ((k = 0; k < n; k++)); do
    ln -s "$work/frames/light$k.fits" "$dir/in/$(printf 'f%05d.fits' "$k")"
  done
  cat >"$dir/run.ssf" <<EOF
requires 1.0.0
cd $dir/in
link f
register f
stack r_f rej 3 3 -nonorm -out=$dir/result
close
EOF
  local wall peak rc
  read -r wall peak rc <<<"$(measure siril-cli -d "$dir/in" -s "$dir/run.ssf" 2>"$dir/log")"
  cat "$dir/log" >>"$work/siril.log"
  if [ "$rc" != 0 ] || ! ls "$dir"/result.fit* >/dev/null 2>&1; then
    echo "siril-cli failed (exit $rc), see $work/siril.log" >&2
    return 1
  fi
  # Siril 1.0.6 keeps no transform in its sequence file once it has written the registered
  # frames, but logs each one it fits ("TRANS: a= ... f=": x' = a + b x + c y, y' = d + e x + f y,
  # from the frame onto the reference, rows counted from the bottom). The threads interleave
  # their lines without naming the frame, so each frame takes the logged transform nearest its
  # own; a frame that Siril did not register finds none within a pixel.
  rms=$($py - "$dir/log" "$work/frames/truth.txt" <<'EOF'
import math, re, sys
W, H = 6000, 4000
CX, CY = W // 2, H // 2
truth = [tuple(map(float, l.split())) for l in open(sys.argv[2]) if l.strip()]
lines = open(sys.argv[1], errors="replace").read().split("\n")
fits = []
for l in lines:
    # Transforms fitted to matched stars (the first guess, from a few, says Nm=0).
    m = re.search(r"\bNm=(\d+)", l)
    if l.startswith("TRANS:") and m and int(m.group(1)) > 0:
        fits.append({k: float(v) for k, v in re.findall(r"\b([a-f])=([-+0-9.e]+)", l)})
grid = [(gx * (W - 1) / 10, gy * (H - 1) / 10) for gx in range(11) for gy in range(11)]
def error(t, k):
    dx, dy, a = truth[k]
    c, s = math.cos(a), math.sin(a)
    sum2 = 0.0
    for x, y in grid:
        u, v = c * (x - CX) - s * (y - CY) + dx + CX, s * (x - CX) + c * (y - CY) + dy + CY
        v = H - 1 - v
        px, py = t["a"] + t["b"] * u + t["c"] * v, t["d"] + t["e"] * u + t["f"] * v
        sum2 += (px - x) ** 2 + (py - (H - 1 - y)) ** 2
    return math.sqrt(sum2 / len(grid))
errors = [min((error(t, k) for t in fits if len(t) == 6), default=1e9) for k in range(1, len(truth))]
found = [e for e in errors if e < 1]
print(f"{math.sqrt(sum(e * e for e in found) / len(found)):.4f} {len(found)}" if found else "-1 0")
EOF
)
  echo "$wall $(awk "BEGIN{printf \"%.3f\", $peak/1048576*1.073741824}") $rms"
  [ $keep -eq 1 ] || rm -rf "$dir"
}

printf '\n%-6s %10s %10s %8s   %9s %9s   %12s %12s\n' round "ours s" "Siril s" ratio \
  "ours GB" "Siril GB" "ours rms px" "Siril rms px"
ours_t=() siril_t=()
for round in 1 2 3; do
  ours=$(run_ours "$round") || exit 1
  siril=$(run_siril "$round") || exit 1
  read -r ot ogb orms oal <<<"$ours"
  read -r st sgb srms sal <<<"$siril"
  ours_t+=("$ot") siril_t+=("$st")
  printf '%-6s %10s %10s %8s   %9s %9s   %12s %12s\n' "$round" "$ot" "$st" \
    "$(awk "BEGIN{printf \"%.3f\", $ot/$st}")" "$ogb" "$sgb" "$orms ($oal)" "$srms ($sal)"
done
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
om=$(median "${ours_t[@]}") sm=$(median "${siril_t[@]}")
printf '%-6s %10s %10s %8s\n' median "$om" "$sm" "$(awk "BEGIN{printf \"%.3f\", $om/$sm}")"
echo
echo "N = $n frames of 6000 x 4000, $(nproc) cores. Ours: registration + stacking as timed by the"
echo "road benchmark; Siril: the whole siril-cli run (link, register, stack rej 3 3, writing the"
echo "result). rms: registration error against the known shifts (frames aligned in brackets)."
echo "Ratio ours / Siril (median): $(awk "BEGIN{printf \"%.3f\", $om/$sm}")"
