// DeltaBlue: an incremental constraint solver, run on a chain of equalities
// and on a projection of scaled variables.
// A class's fields are its own in this language: subclasses reach their
// superclass's through getters. Module variables that methods assign are
// capitalized, since a method reads a lowercase name as a call on itself.

var NONE = 0
var FORWARD = 1
var BACKWARD = 2

var ThePlanner = null
var Total = 0

class Strength {
  construct new(value, name) {
    _value = value
    _name = name
  }
  value { _value }
  name { _name }
  stronger(other) { _value < other.value }
  weaker(other) { _value > other.value }
  weakestOf(other) {
    if (weaker(other)) {
      return this
    }
    return other
  }
  nextWeaker() { WEAKER[_value] }
}

var REQUIRED = Strength.new(0, "required")
var STRONG_PREFERRED = Strength.new(1, "strongPreferred")
var PREFERRED = Strength.new(2, "preferred")
var STRONG_DEFAULT = Strength.new(3, "strongDefault")
var NORMAL = Strength.new(4, "normal")
var WEAK_DEFAULT = Strength.new(5, "weakDefault")
var WEAKEST = Strength.new(6, "weakest")
var WEAKER = [WEAKEST, WEAK_DEFAULT, NORMAL, STRONG_DEFAULT, PREFERRED, REQUIRED]

class Constraint {
  construct new(strength) {
    _strength = strength
  }
  strength { _strength }
  addConstraint() {
    addToGraph()
    ThePlanner.incrementalAdd(this)
  }
  satisfy(mark) {
    chooseMethod(mark)
    if (!isSatisfied()) {
      if (_strength == REQUIRED) {
        System.print("Could not satisfy a required constraint!")
      }
      return null
    }
    markInputs(mark)
    var out = output()
    var overridden = out.determinedBy
    if (overridden != null) {
      overridden.markUnsatisfied()
    }
    out.determinedBy = this
    if (!ThePlanner.addPropagate(this, mark)) {
      System.print("Cycle encountered")
    }
    out.mark = mark
    return overridden
  }
  destroyConstraint() {
    if (isSatisfied()) {
      ThePlanner.incrementalRemove(this)
    } else {
      removeFromGraph()
    }
  }
  isInput() { false }
}

class UnaryConstraint is Constraint {
  construct new(v, strength) {
    super(strength)
    _myOutput = v
    _satisfied = false
    addConstraint()
  }
  addToGraph() {
    _myOutput.addConstraint(this)
    _satisfied = false
  }
  chooseMethod(mark) {
    _satisfied = _myOutput.mark != mark && strength.stronger(_myOutput.walkStrength)
  }
  isSatisfied() { _satisfied }
  markInputs(mark) {}
  output() { _myOutput }
  recalculate() {
    _myOutput.walkStrength = strength
    _myOutput.stay = !isInput()
    if (_myOutput.stay) {
      execute()
    }
  }
  markUnsatisfied() {
    _satisfied = false
  }
  inputsKnown(mark) { true }
  removeFromGraph() {
    if (_myOutput != null) {
      _myOutput.removeConstraint(this)
    }
    _satisfied = false
  }
}

class StayConstraint is UnaryConstraint {
  construct new(v, strength) {
    super(v, strength)
  }
  execute() {}
}

class EditConstraint is UnaryConstraint {
  construct new(v, strength) {
    super(v, strength)
  }
  isInput() { true }
  execute() {}
}

class BinaryConstraint is Constraint {
  construct new(v1, v2, strength) {
    super(strength)
    _v1 = v1
    _v2 = v2
    _direction = NONE
    addConstraint()
  }
  v1 { _v1 }
  v2 { _v2 }
  direction { _direction }
  chooseMethod(mark) {
    if (_v1.mark == mark) {
      if (_v2.mark != mark && strength.stronger(_v2.walkStrength)) {
        _direction = FORWARD
      } else {
        _direction = NONE
      }
    }
    if (_v2.mark == mark) {
      if (_v1.mark != mark && strength.stronger(_v1.walkStrength)) {
        _direction = BACKWARD
      } else {
        _direction = NONE
      }
    }
    if (_v1.walkStrength.weaker(_v2.walkStrength)) {
      if (strength.stronger(_v1.walkStrength)) {
        _direction = BACKWARD
      } else {
        _direction = NONE
      }
    } else {
      if (strength.stronger(_v2.walkStrength)) {
        _direction = FORWARD
      } else {
        _direction = BACKWARD
      }
    }
  }
  addToGraph() {
    _v1.addConstraint(this)
    _v2.addConstraint(this)
    _direction = NONE
  }
  isSatisfied() { _direction != NONE }
  markInputs(mark) {
    input().mark = mark
  }
  input() {
    if (_direction == FORWARD) {
      return _v1
    }
    return _v2
  }
  output() {
    if (_direction == FORWARD) {
      return _v2
    }
    return _v1
  }
  recalculate() {
    var ihn = input()
    var out = output()
    out.walkStrength = strength.weakestOf(ihn.walkStrength)
    out.stay = ihn.stay
    if (out.stay) {
      execute()
    }
  }
  markUnsatisfied() {
    _direction = NONE
  }
  inputsKnown(mark) {
    var i = input()
    return i.mark == mark || i.stay || i.determinedBy == null
  }
  removeFromGraph() {
    if (_v1 != null) {
      _v1.removeConstraint(this)
    }
    if (_v2 != null) {
      _v2.removeConstraint(this)
    }
    _direction = NONE
  }
}

class ScaleConstraint is BinaryConstraint {
  construct new(src, scale, offset, dest, strength) {
    // set before the base adds the constraint, which reaches them
    _scale = scale
    _offset = offset
    super(src, dest, strength)
  }
  addToGraph() {
    super.addToGraph()
    _scale.addConstraint(this)
    _offset.addConstraint(this)
  }
  removeFromGraph() {
    super.removeFromGraph()
    if (_scale != null) {
      _scale.removeConstraint(this)
    }
    if (_offset != null) {
      _offset.removeConstraint(this)
    }
  }
  markInputs(mark) {
    super.markInputs(mark)
    _scale.mark = mark
    _offset.mark = mark
  }
  execute() {
    if (direction == FORWARD) {
      v2.value = v1.value * _scale.value + _offset.value
    } else {
      v1.value = ((v2.value - _offset.value) / _scale.value).floor
    }
  }
  recalculate() {
    var ihn = input()
    var out = output()
    out.walkStrength = strength.weakestOf(ihn.walkStrength)
    out.stay = ihn.stay && _scale.stay && _offset.stay
    if (out.stay) {
      execute()
    }
  }
}

class EqualityConstraint is BinaryConstraint {
  construct new(v1, v2, strength) {
    super(v1, v2, strength)
  }
  execute() {
    output().value = input().value
  }
}

class Variable {
  construct new(value) {
    _value = value
    _constraints = []
    _determinedBy = null
    _mark = 0
    _walkStrength = WEAKEST
    _stay = true
  }
  value { _value }
  value=(v) { _value = v }
  constraints { _constraints }
  determinedBy { _determinedBy }
  determinedBy=(c) { _determinedBy = c }
  mark { _mark }
  mark=(m) { _mark = m }
  walkStrength { _walkStrength }
  walkStrength=(s) { _walkStrength = s }
  stay { _stay }
  stay=(s) { _stay = s }
  addConstraint(c) {
    _constraints.add(c)
  }
  removeConstraint(c) {
    for (i in 0..._constraints.count) {
      if (_constraints[i] == c) {
        _constraints.removeAt(i)
        break
      }
    }
    if (_determinedBy == c) {
      _determinedBy = null
    }
  }
}

class Plan {
  construct new() {
    _list = []
  }
  addConstraint(c) {
    _list.add(c)
  }
  execute() {
    for (c in _list) {
      c.execute()
    }
  }
}

class Planner {
  construct new() {
    _currentMark = 0
  }
  incrementalAdd(c) {
    var mark = newMark()
    var overridden = c.satisfy(mark)
    while (overridden != null) {
      overridden = overridden.satisfy(mark)
    }
  }
  incrementalRemove(c) {
    var out = c.output()
    c.markUnsatisfied()
    c.removeFromGraph()
    var unsatisfied = removePropagateFrom(out)
    var strength = REQUIRED
    while (true) {
      for (u in unsatisfied) {
        if (u.strength == strength) {
          incrementalAdd(u)
        }
      }
      strength = strength.nextWeaker()
      if (strength == WEAKEST) {
        break
      }
    }
  }
  newMark() {
    _currentMark = _currentMark + 1
    return _currentMark
  }
  makePlan(sources) {
    var mark = newMark()
    var plan = Plan.new()
    var todo = sources
    while (todo.count > 0) {
      var c = todo.removeAt(0)
      if (c.output().mark != mark && c.inputsKnown(mark)) {
        plan.addConstraint(c)
        c.output().mark = mark
        addConstraintsConsumingTo(c.output(), todo)
      }
    }
    return plan
  }
  extractPlanFromConstraints(constraints) {
    var sources = []
    for (c in constraints) {
      if (c.isInput() && c.isSatisfied()) {
        sources.add(c)
      }
    }
    return makePlan(sources)
  }
  addPropagate(c, mark) {
    var todo = [c]
    while (todo.count > 0) {
      var d = todo.removeAt(0)
      if (d.output().mark == mark) {
        incrementalRemove(c)
        return false
      }
      d.recalculate()
      addConstraintsConsumingTo(d.output(), todo)
    }
    return true
  }
  removePropagateFrom(out) {
    out.determinedBy = null
    out.walkStrength = WEAKEST
    out.stay = true
    var unsatisfied = []
    var todo = [out]
    while (todo.count > 0) {
      var v = todo.removeAt(0)
      for (c in v.constraints) {
        if (!c.isSatisfied()) {
          unsatisfied.add(c)
        }
      }
      var determining = v.determinedBy
      for (next in v.constraints) {
        if (next != determining && next.isSatisfied()) {
          next.recalculate()
          todo.add(next.output())
        }
      }
    }
    return unsatisfied
  }
  addConstraintsConsumingTo(v, coll) {
    var determining = v.determinedBy
    for (c in v.constraints) {
      if (c != determining && c.isSatisfied()) {
        coll.add(c)
      }
    }
  }
}

class DeltaBlue {
  static chainTest(n) {
    ThePlanner = Planner.new()
    var prev = null
    var first = null
    var last = null
    for (i in 0..n) {
      var v = Variable.new(0)
      if (prev != null) {
        EqualityConstraint.new(prev, v, REQUIRED)
      }
      if (i == 0) {
        first = v
      }
      if (i == n) {
        last = v
      }
      prev = v
    }
    StayConstraint.new(last, STRONG_DEFAULT)
    var edit = EditConstraint.new(first, PREFERRED)
    var plan = ThePlanner.extractPlanFromConstraints([edit])
    for (i in 0...100) {
      first.value = i
      plan.execute()
      if (last.value != i) {
        System.print("Chain test failed.")
      }
      Total = Total + last.value
    }
  }

  static change(v, newValue) {
    var edit = EditConstraint.new(v, PREFERRED)
    var plan = ThePlanner.extractPlanFromConstraints([edit])
    for (i in 0...10) {
      v.value = newValue
      plan.execute()
    }
    edit.destroyConstraint()
  }

  static projectionTest(n) {
    ThePlanner = Planner.new()
    var scale = Variable.new(10)
    var offset = Variable.new(1000)
    var src = null
    var dst = null
    var dests = []
    for (i in 0...n) {
      src = Variable.new(i)
      dst = Variable.new(i)
      dests.add(dst)
      StayConstraint.new(src, NORMAL)
      ScaleConstraint.new(src, scale, offset, dst, REQUIRED)
    }

    change(src, 17)
    Total = Total + dst.value
    if (dst.value != 1170) {
      System.print("Projection 1 failed")
    }
    change(dst, 1050)
    Total = Total + src.value
    if (src.value != 5) {
      System.print("Projection 2 failed")
    }
    change(scale, 5)
    for (i in 0...n - 1) {
      Total = Total + dests[i].value
      if (dests[i].value != i * 5 + 1000) {
        System.print("Projection 3 failed")
      }
    }
    change(offset, 2000)
    for (i in 0...n - 1) {
      Total = Total + dests[i].value
      if (dests[i].value != i * 5 + 2000) {
        System.print("Projection 4 failed")
      }
    }
  }

  static main(iterations) {
    for (i in 0...iterations) {
      chainTest(100)
      projectionTest(100)
    }
    System.print("total: %(Total)")
  }
}

DeltaBlue.main(200)
