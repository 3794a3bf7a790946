-- Sieve of Eratosthenes over a list of flags, run a few times: the primes
-- below n and the last of them. Positions from 0 as in the other
-- languages; a table index is the position plus 1.
local function sieve(n)
  local flags = {}
  for i = 0, n - 1 do
    flags[i + 1] = true
  end
  local count, last = 0, 0
  for i = 2, n - 1 do
    if flags[i + 1] then
      count = count + 1
      last = i
      if i * i <= n - 1 then
        for j = i * i, n - 1, i do
          flags[j + 1] = false
        end
      end
    end
  end
  return count, last
end

local function main(n, rounds)
  local count, last
  for r = 1, rounds do
    count, last = sieve(n)
  end
  print("primes: " .. count)
  print("last: " .. last)
end

main(1000000, 4)
