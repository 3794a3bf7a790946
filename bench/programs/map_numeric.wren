// A map with integer keys: insert, look up and remove. The keys are spread
// out so that every language keeps them in a hash table, not in an array.
class MapNumeric {
  static main(n) {
    var map = {}
    for (i in 1..n) {
      map[i * 16 + 7] = i
    }

    var sum = 0
    for (pass in 0...2) {
      for (i in 1..n) {
        sum = sum + map[i * 16 + 7] % 500
      }
    }
    System.print("sum: %(sum)")

    var i = 1
    while (i <= n) {
      map.remove(i * 16 + 7)
      i = i + 2
    }
    System.print("left: %(map.count)")
  }
}

MapNumeric.main(2400000)
