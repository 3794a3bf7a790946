// A plain counting loop: the cost of the loop itself and one add.
class Loop {
  static count(rounds, n) {
    var total = 0
    for (r in 0...rounds) {
      for (i in 0...n) {
        total = total + i
      }
      // keeps the total inside 32 bits
      total = total % 1000003
    }
    return total
  }
}

System.print("loop: %(Loop.count(2000, 60000))")
