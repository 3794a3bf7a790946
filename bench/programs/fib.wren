// Recursive calls: the cost of a call and a return.
class Fib {
  static fib(n) {
    if (n < 2) return n
    return fib(n - 1) + fib(n - 2)
  }

  static main() {
    var total = 0
    for (i in 0...5) {
      total = total + fib(32)
    }
    System.print("fib: %(total)")
  }
}

Fib.main()
