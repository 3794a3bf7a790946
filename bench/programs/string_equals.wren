// String equality: equal and unequal strings of several lengths, and a
// string against a number.
class StringEquals {
  static main(n) {
    var count = 0
    for (i in 0...n) {
      if ("abc" == "abc") count = count + 1
      if ("a slightly longer string" == "a slightly longer string") count = count + 1
      if ("a significantly longer string but still not overwhelmingly long string" == "a significantly longer string but still not overwhelmingly long string") count = count + 1
      if ("" == "abc") count = count + 1
      if ("abc" == "abcd") count = count + 1
      if ("changed one character" == "changed ine character") count = count + 1
      if ("123" == 123) count = count + 1
      if ("a slightly longer string" == "a slightly longer string!") count = count + 1
      if ("a slightly longer string" == "a slightly longer strinh") count = count + 1
      if ("a significantly longer string but still not overwhelmingly long string" == "another") count = count + 1
    }
    System.print("equal: %(count)")
  }
}

StringEquals.main(10000000)
