// The town hall on its square, large, for the headquarters screen: the same
// model, camera direction and light as the level's town hall (town.pov), and
// the six parts the screen sells, each in its plain (Level=1) and its finer
// (Level=2) form. See tools/assets/screenart.py for how the renders become
// the screen's background and its part layers.
//   Part=0            the bare town hall on its square
//   Part=1..6 Level=L the same with one part: 1 boiler, 2 porch, 3 clock,
//                     4 bell, 5 flag, 6 garden
//   Part=9 Level=L    every part at once, to judge the whole
//   Mask=1            the part alone in flat magenta, the rest as it is, to
//                     tell the part from the shadows it casts
#version 3.7;

#ifndef (Part) #declare Part = 0; #end
#ifndef (Level) #declare Level = 1; #end
#ifndef (Mask) #declare Mask = 0; #end

// town.pov brings the materials, the helpers, the light and the town hall;
// no model of its own is drawn.
#declare Model = -1;
#include "town.pov"

// The same direction as the level's view, closer.
camera {
    orthographic
    location <-14, 14, -14> * 2 + <0.3, 2.2, -0.3>
    look_at <0.3, 2.2, -0.3>
    right x * 19.2
    up y * 14.4
}

#declare Fine = (Level = 2);
#macro P(C) #if (Mask) pigment { color rgb <1, 0, 1> } finish { ambient 1 diffuse 0 } #else Paint(C) #end #end
#macro S(C) #if (Mask) pigment { color rgb <1, 0, 1> } finish { ambient 1 diffuse 0 } #else Shiny(C) #end #end
#macro Glow(C) #if (Mask) pigment { color rgb <1, 0, 1> } finish { ambient 1 diffuse 0 } #else pigment { color rgb C } finish { ambient 0.9 diffuse 0.3 } #end #end

#declare Iron = <0.20, 0.21, 0.23>;
#declare Brass = <0.86, 0.66, 0.24>;
#declare Copper = <0.36, 0.62, 0.52>;
#declare Leaf = <0.25, 0.50, 0.22>;
#declare LeafLight = <0.32, 0.58, 0.26>;
#declare Soil = <0.40, 0.27, 0.16>;
#declare Flag = <0.20, 0.35, 0.70>;
#declare Flowers = array[3] { <0.95, 0.80, 0.20>, <0.90, 0.30, 0.40>, <0.98, 0.96, 0.94> };

// The square: paving stones with a kerb, and a few trees behind the hall.
#declare Square = union {
    box { <-7.6, 0, -8.6>, <6.5, 0.05, 3.5>
        pigment { brick color rgb <0.52, 0.49, 0.44> color rgb <0.70, 0.67, 0.61> brick_size <0.9, 0.5, 0.6> mortar 0.06 }
        finish { ambient 0.12 diffuse 0.8 } }
    difference {
        box { <-7.8, 0, -8.8>, <6.7, 0.14, 3.7> }
        box { <-7.6, -1, -8.6>, <6.5, 1, 3.5> }
        Paint(<0.78, 0.76, 0.72>)
    }
    Tree(-8.6, 1.0, 1.1) Tree(8.2, -5.0, 1.0) Tree(-6.6, -2.0, 0.8)
    // A bench and two street lamps by the kerb.
    #macro Lamp(X, Z)
        union {
            cylinder { <X, 0, Z>, <X, 2.4, Z>, 0.06 Paint(<0.15, 0.16, 0.18>) }
            box { <X - 0.16, 2.4, Z - 0.16>, <X + 0.16, 2.75, Z + 0.16> Paint(<0.95, 0.88, 0.62>) }
            cone { <X, 2.75, Z>, 0.24, <X, 2.95, Z>, 0 Paint(<0.15, 0.16, 0.18>) }
        }
    #end
    Lamp(-5.2, -6.6) Lamp(5.8, -6.6)
    union {
        box { <-6.4, 0.4, -5.4>, <-6.0, 0.48, -3.6> }
        box { <-6.45, 0.48, -5.4>, <-6.35, 0.9, -3.6> }
        box { <-6.35, 0, -5.3>, <-6.05, 0.4, -5.2> }
        box { <-6.35, 0, -3.8>, <-6.05, 0.4, -3.7> }
        Paint(Wood)
    }
}

object { Square }
TownHall(0)

// 1: the boiler by the right wall, feeding the hall's heating.
#macro Boiler()
    union {
        box { <3.9, 0, -2.6>, <5.7, 0.45, -0.2> P((Fine ? <0.62, 0.30, 0.22> : <0.45, 0.42, 0.40>)) }
        #if (Fine)
            box { <3.85, 0.45, -2.65>, <5.75, 0.55, -0.15> P(WallWhite) }
        #end
        cylinder { <4.8, 1.3, -2.4>, <4.8, 1.3, -0.4>, 0.82 S((Fine ? <0.16, 0.44, 0.32> : Iron)) }
        // Bands round it and its front plate with the fire door.
        #local B = 0; #while (B < 3)
            cylinder { <4.8, 1.3, -2.2 + B * 0.8>, <4.8, 1.3, -2.1 + B * 0.8>, 0.86 S((Fine ? Brass : <0.32, 0.32, 0.34>)) }
            #local B = B + 1; #end
        cylinder { <4.8, 1.3, -2.46>, <4.8, 1.3, -2.4>, 0.76 S((Fine ? Brass : <0.30, 0.30, 0.32>)) }
        box { <4.55, 0.85, -2.52>, <5.05, 1.25, -2.46> P(<0.10, 0.09, 0.08>) }
        box { <4.62, 0.9, -2.54>, <4.98, 1.2, -2.5> Glow((Fine ? <1.0, 0.62, 0.22> : <0.75, 0.32, 0.12>)) }
        // The stack, and a pipe into the wall.
        cylinder { <4.8, 1.9, -0.8>, <4.8, (Fine ? 5.4 : 4.6), -0.8>, 0.2 P(<0.16, 0.16, 0.18>) }
        cylinder { <3.2, 1.6, -1.2>, <4.2, 1.6, -1.2>, 0.12 S((Fine ? Brass : <0.30, 0.30, 0.32>)) }
        #if (Fine)
            torus { 0.26, 0.08 translate <4.8, 5.4, -0.8> S(Brass) }
            sphere { <4.8, 2.1, -1.5>, 0.34 S(Brass) }   // the steam dome
            cylinder { <4.8, 2.4, -1.5>, <4.8, 2.8, -1.5>, 0.06 S(Brass) }   // and its whistle
            cylinder { <4.3, 1.55, -2.54>, <4.3, 1.55, -2.48>, 0.16 P(<0.98, 0.96, 0.88>) }   // a gauge
            torus { 0.16, 0.03 rotate x * 90 translate <4.3, 1.55, -2.52> S(Brass) }
            // Coal in a bunker beside it.
            box { <5.9, 0, -2.4>, <6.4, 0.5, -1.3> P(WoodDark) }
            #local N = 0; #while (N < 6)
                sphere { <6.0 + mod(N, 3) * 0.15, 0.52, -2.2 + div(N, 3) * 0.45>, 0.16 P(<0.08, 0.08, 0.09>) }
                #local N = N + 1; #end
        #end
    }
#end

// 2: the porch: a pediment over the portico, broad steps and lamps.
#macro Porch()
    union {
        prism { linear_sweep linear_spline 2.2, 2.85, 4,
            <-1.15, 4.15>, <1.15, 4.15>, <0, (Fine ? 5.05 : 4.85)>, <-1.15, 4.15>
            rotate x * -90 P(WallWhite) }
        #if (Fine)
            cylinder { <0, 4.5, -2.87>, <0, 4.5, -2.84>, 0.2 S(Brass) }
            sphere { <-1.1, 4.2, -2.85>, 0.12 S(Brass) } sphere { <1.1, 4.2, -2.85>, 0.12 S(Brass) }
            sphere { <0, 5.08, -2.85>, 0.12 S(Brass) }
        #end
        // Steps.
        #local T = 0; #while (T < 3)
            box { <-1.5 + T * 0.15, 0, -3.9 + T * 0.3>, <1.5 - T * 0.15, 0.2 + T * 0.14, -3.0> P(Stone * 1.15) }
            #local T = T + 1; #end
        #if (Fine)
            // A red carpet up the steps.
            #local T = 0; #while (T < 3)
                box { <-0.45, 0.2 + T * 0.14, -3.92 + T * 0.3>, <0.45, 0.22 + T * 0.14, -3.0> P(<0.70, 0.12, 0.14>) }
                #local T = T + 1; #end
            box { <-0.45, 0.2, -3.0>, <0.45, 0.22, -2.2> P(<0.70, 0.12, 0.14>) }
        #end
        // A lamp each side.
        #local L = -1; #while (L <= 1)
            cylinder { <L * 1.75, 0, -3.5>, <L * 1.75, (Fine ? 2.3 : 1.8), -3.5>, 0.06 S((Fine ? Brass : <0.15, 0.16, 0.18>)) }
            box { <L * 1.75 - 0.16, (Fine ? 2.3 : 1.8), -3.66>, <L * 1.75 + 0.16, (Fine ? 2.7 : 2.15), -3.34> Glow(<1.0, 0.9, 0.6>) }
            cone { <L * 1.75, (Fine ? 2.7 : 2.15), -3.5>, 0.24, <L * 1.75, (Fine ? 2.95 : 2.35), -3.5>, 0 S((Fine ? Brass : <0.15, 0.16, 0.18>)) }
            #if (Fine)
                // Urns of flowers at the foot of the steps.
                cylinder { <L * 1.35, 0.2, -4.2>, <L * 1.35, 0.7, -4.2>, 0.22 P(WallWhite) }
                sphere { <L * 1.35, 0.8, -4.2>, 0.28 P(<0.80, 0.20, 0.30>) }
            #end
            #local L = L + 2; #end
    }
#end

// 3: a clock on the tower's two faces in sight.
#macro ClockFace(Fn)
    union {
        cylinder { <0, 0, 0>, <0, 0, -0.05>, (Fine ? 0.62 : 0.52) P(<0.98, 0.97, 0.9>) }
        torus { (Fine ? 0.62 : 0.52), (Fine ? 0.07 : 0.05) rotate x * 90 translate z * -0.04 S((Fine ? Brass : <0.14, 0.14, 0.16>)) }
        #local K = 0; #while (K < 12)
            box { <-0.025, 0.36, -0.08>, <0.025, (Fine ? 0.5 : 0.44), -0.05> rotate z * K * 30
                P((Fine ? Brass * 0.8 : <0.1, 0.1, 0.1>)) }
            #local K = K + 1; #end
        box { <-0.03, -0.04, -0.11>, <0.03, 0.36, -0.08> P((Fine ? Brass * 0.7 : <0.1, 0.1, 0.1>)) }
        box { <-0.03, -0.03, -0.12>, <0.26, 0.03, -0.09> rotate z * -30 P((Fine ? Brass * 0.7 : <0.1, 0.1, 0.1>)) }
        #if (Fine)
            box { <-0.75, 0.72, -0.14>, <0.75, 0.84, 0> S(Brass) }
        #end
    }
#end
#macro Clock()
    union {
        object { ClockFace(Fine) translate <0, 5.45, -0.8> }
        object { ClockFace(Fine) rotate y * 90 translate <-0.8, 5.45, 0> }
    }
#end

// 4: a bell cote on the left end of the ridge.
#macro Bell()
    union {
        box { <-2.95, 4.4, -0.45>, <-2.05, 5.25, 0.45> P((Fine ? WallWhite : Wood)) }
        #local C = 0; #while (C < 4)
            #local X = -2.85 + mod(C, 2) * 0.7;
            #local Z = -0.35 + div(C, 2) * 0.7;
            #if (Fine)
                cylinder { <X, 5.25, Z>, <X, 6.35, Z>, 0.07 P(WallWhite) }
            #else
                box { <X - 0.06, 5.25, Z - 0.06>, <X + 0.06, 6.2, Z + 0.06> P(Wood) }
            #end
            #local C = C + 1; #end
        #if (Fine)
            box { <-3.0, 6.35, -0.5>, <-2.0, 6.5, 0.5> P(WallWhite) }
            sphere { 0, 0.55 scale <1, 1.1, 1> translate <-2.5, 7.15, 0> P(Copper) }
            cylinder { <-2.5, 7.7, 0>, <-2.5, 8.1, 0>, 0.03 S(Gold) }
            sphere { <-2.5, 8.1, 0>, 0.08 S(Gold) }
        #else
            prism { linear_sweep linear_spline -0.6, 0.6, 4, <-3.1, 6.2>, <-1.9, 6.2>, <-2.5, 6.75>, <-3.1, 6.2>
                rotate x * -90 P(RoofBrown) }
        #end
        // The bell.
        union {
            cone { <-2.5, 5.45, 0>, 0.3, <-2.5, 5.95, 0>, 0.14 }
            sphere { <-2.5, 5.95, 0>, 0.14 }
            torus { 0.3, 0.04 translate <-2.5, 5.45, 0> }
            S((Fine ? Gold : <0.62, 0.44, 0.22>))
        }
        cylinder { <-2.5, 5.95, 0>, <-2.5, 6.2, 0>, 0.03 P(<0.1, 0.1, 0.1>) }
    }
#end

// 5: a flag on the right end of the ridge.
// A strip of waving cloth from U0 to U1 along a flag of length Cw, height Ch.
#macro Wave(U, Cw) 0.18 * sin(U / Cw * 5.5) * U / Cw #end
#macro Slope(U, Cw) (0.18 * 5.5 / Cw * cos(U / Cw * 5.5) * U / Cw + 0.18 * sin(U / Cw * 5.5) / Cw) #end
#macro Cloth(X0, Y0, U0, U1, Cw, Ch, C)
    mesh {
        #local N = 10;
        #local I = 0; #while (I < N)
            #local Ua = U0 + (U1 - U0) * I / N;
            #local Ub = U0 + (U1 - U0) * (I + 1) / N;
            #local Na = <-Slope(Ua, Cw), 0, 1>;
            #local Nb = <-Slope(Ub, Cw), 0, 1>;
            smooth_triangle { <X0 + Ua, Y0, Wave(Ua, Cw)>, Na, <X0 + Ub, Y0, Wave(Ub, Cw)>, Nb,
                <X0 + Ub, Y0 + Ch, Wave(Ub, Cw)>, Nb }
            smooth_triangle { <X0 + Ua, Y0, Wave(Ua, Cw)>, Na, <X0 + Ub, Y0 + Ch, Wave(Ub, Cw)>, Nb,
                <X0 + Ua, Y0 + Ch, Wave(Ua, Cw)>, Na }
            #local I = I + 1; #end
        P(C)
    }
#end

#macro FlagPole()
    #local Top = (Fine ? 8.4 : 7.6);
    #local Cw = (Fine ? 1.6 : 1.2);
    #local Ch = (Fine ? 0.95 : 0.72);
    union {
        cylinder { <2.6, 4.6, 0>, <2.6, Top, 0>, 0.05 P((Fine ? WallWhite : <0.40, 0.40, 0.42>)) }
        sphere { <2.6, Top + 0.05, 0>, (Fine ? 0.12 : 0.07) S((Fine ? Gold : <0.40, 0.40, 0.42>)) }
        // The cloth, waving: a smooth sheet from the pole out, the finer
        // flag with a gold band at the hoist.
        #if (Fine)
            Cloth(2.65, Top - 0.1 - Ch, 0, Cw * 0.3, Cw, Ch, <1.0, 0.80, 0.26>)
            Cloth(2.65, Top - 0.1 - Ch, Cw * 0.3, Cw, Cw, Ch, Flag)
        #else
            Cloth(2.65, Top - 0.1 - Ch, 0, Cw, Cw, Ch, Flag)
        #end
        #if (Fine)
            box { <2.4, 4.7, -0.2>, <2.8, 5.2, 0.2> P(WallWhite) }
        #end
    }
#end

// 6: the garden: beds along the front and the left side; the finer one
// flowers, with clipped trees in tubs and a low railing.
#macro Bed(X0, Z0, X1, Z1, Seed)
    #local R = seed(Seed);
    union {
        box { <X0, 0, Z0>, <X1, 0.2, Z1> P(Soil) }
        box { <X0 - 0.06, 0, Z0 - 0.06>, <X1 + 0.06, 0.16, Z1 + 0.06> P(Stone) }
        #local X = X0 + 0.3; #while (X < X1 - 0.15)
            #local Z = Z0 + 0.3; #while (Z < Z1 - 0.15)
                sphere { <X, 0.3, Z>, 0.3 scale <1, 0.8, 1> P((mod(X * 3 + Z * 7, 2) < 1 ? Leaf : LeafLight)) }
                #if (Fine)
                    #local K = 0; #while (K < 3)
                        sphere { <X + (rand(R) - 0.5) * 0.4, 0.5 + rand(R) * 0.06, Z + (rand(R) - 0.5) * 0.4>, 0.07
                            P(Flowers[mod(K + floor(abs(X) * 2), 3)]) }
                        #local K = K + 1; #end
                #end
                #local Z = Z + 0.55; #end
            #local X = X + 0.55; #end
    }
#end
#macro Garden()
    union {
        Bed(-4.4, -1.9, -3.6, 1.9, 1)
        Bed(-3.2, -3.6, -1.8, -2.8, 2)
        Bed(1.8, -3.6, 3.2, -2.8, 3)
        #if (Fine)
            #local T = 0; #while (T < 3)
                #local Pt = array[3] { <-4.0, 0, -2.8>, <-4.0, 0, 2.6>, <3.9, 0, -3.2> };
                union {
                    cylinder { <0, 0, 0>, <0, 0.45, 0>, 0.28 P(WallWhite) }
                    cone { <0, 0.45, 0>, 0.4, <0, 1.7, 0>, 0 P(Leaf) }
                    translate Pt[T]
                }
                #local T = T + 1; #end
        #else
            sphere { <-4.0, 0.45, -2.8>, 0.5 scale <1, 0.85, 1> P(Leaf) }
            sphere { <3.9, 0.45, -3.2>, 0.5 scale <1, 0.85, 1> P(Leaf) }
        #end
    }
#end

#switch (Part)
#case (1) Boiler() #break
#case (2) Porch() #break
#case (3) Clock() #break
#case (4) Bell() #break
#case (5) FlagPole() #break
#case (6) Garden() #break
// 9: every part, to see the whole.
#case (9) Boiler() Porch() Clock() Bell() FlagPole() Garden() #break
#end
