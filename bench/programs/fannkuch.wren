// Fannkuch: permutations of a small list, each reversed at its head until
// its first item is 0; counts the flips.
class Fannkuch {
  static fannkuch(n) {
    var perm = []
    var perm1 = []
    var count = []
    for (i in 0...n) {
      perm.add(0)
      perm1.add(i)
      count.add(0)
    }

    var maxFlips = 0
    var checksum = 0
    var permCount = 0
    var r = n
    while (true) {
      while (r != 1) {
        count[r - 1] = r
        r = r - 1
      }

      for (i in 0...n) {
        perm[i] = perm1[i]
      }
      var flips = 0
      var k = perm[0]
      while (k != 0) {
        var i = 0
        var j = k
        while (i < j) {
          var t = perm[i]
          perm[i] = perm[j]
          perm[j] = t
          i = i + 1
          j = j - 1
        }
        flips = flips + 1
        k = perm[0]
      }

      if (flips > maxFlips) {
        maxFlips = flips
      }
      if (permCount % 2 == 0) {
        checksum = checksum + flips
      } else {
        checksum = checksum - flips
      }

      // the next permutation: rotate the first r + 1 items while their
      // counter runs out
      while (true) {
        if (r == n) {
          return [checksum, maxFlips]
        }
        var perm0 = perm1[0]
        var i = 0
        while (i < r) {
          perm1[i] = perm1[i + 1]
          i = i + 1
        }
        perm1[r] = perm0
        count[r] = count[r] - 1
        if (count[r] > 0) {
          break
        }
        r = r + 1
      }
      permCount = permCount + 1
    }
  }

  static main(n, rounds) {
    var result = null
    for (pass in 0...rounds) {
      result = fannkuch(n)
    }
    System.print("checksum: %(result[0])")
    System.print("Pfannkuchen(%(n)) = %(result[1])")
  }
}

Fannkuch.main(9, 3)
