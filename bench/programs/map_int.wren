// A map with the integer keys 1..n: each inserted, read back and removed one
// by one, the map left empty.
class MapInt {
  static main(n) {
    var map = {}
    for (i in 1..n) {
      map[i] = i
    }

    var sum = 0
    for (i in 1..n) {
      sum = sum + map[i] % 500
    }
    System.print("sum: %(sum)")

    for (i in 1..n) {
      map.remove(i)
    }
    System.print("left: %(map.count)")
  }
}

MapInt.main(2000000)
