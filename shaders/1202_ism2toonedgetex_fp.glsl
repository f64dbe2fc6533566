// Toon outlines: one colour picked from the toon shadow texture.
uniform sampler2D ToonShadowTex;
uniform vec2 vecToonShadowTexRefOffset;

void main()
{
    float alpha = voutColor.a * modColor.a;
    if (alpha == 0.0) discard;
    vec3 colour = texture(ToonShadowTex, vecToonShadowTexRefOffset).rgb;
    fragColor = vec4(colour, alpha * texture(AlbedoTexture1, voutTexCoord).a);
}
