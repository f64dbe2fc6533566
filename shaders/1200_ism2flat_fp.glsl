// Models, unlit: the texture times the vertex colour (stored a third as bright).
uniform vec2 uvOffset;

void main()
{
    vec4 colour = texture(AlbedoTexture1, voutTexCoord + uvOffset);
    colour.rgb *= voutColor.rgb * 3.0;
    colour.a *= voutColor.a;
    if (colour.a <= 0.0) discard;
    fragColor = colour;
}
