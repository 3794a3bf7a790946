// A map with string keys built by concatenation at every use: inserted, read
// back and removed, the map left empty.
class MapStringBuild {
  static main(n, rounds) {
    var map = {}
    for (i in 0...n) {
      map["key" + i.toString] = i
    }

    var sum = 0
    for (pass in 0...rounds) {
      for (i in 0...n) {
        sum = sum + map["key" + i.toString] % 500
      }
    }
    System.print("sum: %(sum)")

    for (i in 0...n) {
      map.remove("key" + i.toString)
    }
    System.print("left: %(map.count)")
  }
}

MapStringBuild.main(160000, 4)
