# A large selection (awk -v n=ENTITIES), large enough that the reader, the
# store writer and the file writer each work through many blocks, and whose
# every step is exact arithmetic on any platform: a circle first and no
# arc, horizontal segments drawn left to right (direction angle 0, whose
# cosine and sine are exactly 1 and 0), some inside the circle and most far
# outside it; attribute changes, texts, points, solids, dimensions and
# polylines between them. Lines end in LF.
BEGIN {
  print "ci 0 0 1000"
  for (i = 0; i < n; i++) {
    m = i % 50
    x = (i * 37) % 6000 - 3000
    y = (i * 53) % 6000 - 3000
    if (m == 0) print "lg" substr("0123456789ABCDEF", int(i / 50) % 16 + 1, 1)
    if (m == 1) print "lc" (int(i / 50) % 9 + 1)
    if (m == 2) print "lw" (int(i / 100) % 3)
    if (m == 7) { print "ch " x " " y " 1 0 \"text " i; continue }
    if (m == 9) { print "pt " x ".5 " y ".25"; continue }
    if (m == 13) { print "sl " x " " y " " (x + 5) " " y " " x " " (y + 5); continue }
    if (m == 17) { print "msg"; print x " " y " " (x + 120) " " y; print "cs " x " " (y + 10) " 1 0 \""; continue }
    if (m == 23) {
      print "pl"
      for (k = 0; k < 4; k++) print (x + 10 * k) " " y " " (x + 10 * k + 10) " " y
      print "#"
      continue
    }
    printf "%d.%d %d.5 %d.75 %d.5\n", x, i % 10, y, x + 10 + i % 400, y
  }
}
