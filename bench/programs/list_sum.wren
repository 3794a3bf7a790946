// A list filled by append in a counted loop, then summed by a foreach into a
// float: the cost of a native method call, of growth and of the iteration.
class ListSum {
  static fill(n) {
    var items = []
    for (i in 0...n) {
      items.add(i % 1000)
    }
    return items
  }

  static main(rounds, n) {
    var total = 0
    for (r in 0...rounds) {
      var items = fill(n)
      var sum = 0
      for (x in items) {
        sum = sum + x
      }
      total = (total + sum.floor) % 1000003
    }
    System.print("sum: %(total)")
  }
}

ListSum.main(10, 1000000)
