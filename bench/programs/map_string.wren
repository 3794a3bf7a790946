// A map with string keys: insert, look up and remove.
class MapString {
  static main(n, rounds) {
    var keys = []
    for (i in 0...n) {
      keys.add("key" + i.toString)
    }

    var map = {}
    for (i in 0...n) {
      map[keys[i]] = i
    }

    var sum = 0
    for (pass in 0...rounds) {
      for (i in 0...n) {
        sum = sum + map[keys[i]] % 500
      }
    }
    System.print("sum: %(sum)")

    var i = 0
    while (i < n) {
      map.remove(keys[i])
      i = i + 2
    }
    System.print("left: %(map.count)")
  }
}

MapString.main(200000, 20)
