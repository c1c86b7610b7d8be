# make_photos TMP DIR COUNT: COUNT distinct photo-like JPEGs of 12 megapixels in DIR
# (smoothed noise, each rolled by its own offset), named p01.jpg and on; TMP holds the base.
make_photos() {
  local tmp=$1 dir=$2 count=$3 i
  mkdir -p "$dir"
  [[ -f "$tmp/base.ppm" ]] || convert -size 1000x750 xc: -seed 1 +noise Random -blur 0x2 -resize 4000x3000! "$tmp/base.ppm"
  for i in $(seq -w 1 "$count"); do
    convert "$tmp/base.ppm" -roll +$((10#$i * 37))+$((10#$i * 11)) -quality 90 "$dir/p$i.jpg"
  done
}
