-- Recursive calls: the cost of a call and a return.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local total = 0
for i = 1, 5 do
  total = total + fib(32)
end
print("fib: " .. total)
